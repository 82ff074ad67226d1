/*
 * Estimates the walk state, the torso orientation and the delay of walk actions with a particle
 * filter. When filtering is possible, execute() moves each particle by the action its own delay
 * selects, weights it by how well its velocity fits the motion of the support foot, averages and
 * then resamples; otherwise it restarts the particles and averages those. The particles live in
 * one pool shared by two index sets, which together name each entry once. update() publishes what
 * the last execute() left.
 */
#include "modules/walk/WalkStateEstimator3.h"

#include "framework/Controller.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "modules/walk/WalkPrediction.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "tools/files/TraceFile.h"

namespace
{
  const char* const delayFile = "misc/WalkStateEstimator3.txt";
  constexpr double piValue = 3.14159265358979323846;
  constexpr double randScale = 2147483648.0;       // 2^31
  constexpr double randLimit = 2147483647.;        // 2^31 - 1: the largest std::rand() value here
  constexpr double rateNoise = 0.01;               // rad/s
  constexpr double velocityNoise = 0.02;           // m/s
  constexpr double resetVelocityNoise = 0.005;     // m/s
  constexpr double tiltCorrection = 0.01;          // share of the flat support foot's tilt
  constexpr double maxVelocity = 1.0;              // m/s
  constexpr double measurementSigma = 0.2;         // m/s
  constexpr double densityFactor = 1.9947114020071635; // 1 / (0.2 sqrt(2 piValue))
  constexpr int mutationMask = 8191;               // one mutation in 8192 cycles
  constexpr int restartHistoryEntry = 10;          // particles restart from the state 10 cycles back
  constexpr double minWeightSum = 1e-8;
  constexpr double averageRate = 0.005;
  constexpr double uniformShare = 5.;
  constexpr double rateDamping = 0.95;
  constexpr double maxFilterTilt = 0.8;            // rad
  constexpr double maxPitchDifference = 0.5;       // rad
  constexpr int calibrationPlayer = 6;             // the one robot whose gyroscope calibrates the rates
  constexpr double gyroIncrementScale = piValue / 180. * 0.01; // deg/s over 10 ms to rad
  constexpr double maxCalibrationAngle = 0.2;      // rad
  constexpr double minCalibrationTurn = 0.05;      // rad
  constexpr int minGains = 11;
  constexpr int leftFootPart = 16, rightFootPart = 22; // FKModel parts moved by the last leg joints

  // Box-Muller transform of two uniform numbers. Adding 1 keeps u1 above 0, where the logarithm
  // would be infinite.
  double sampleNormal(double sigma)
  {
    const double u1 = (std::rand() + 1.) / randScale;
    const double u2 = std::rand() / randScale;
    return sigma * std::sqrt(-2. * std::log(u1)) * std::sin(2. * piValue * u2);
  }

  double clampTen(double v) { return v < -10. ? -10. : v > 10. ? 10. : v; }

  // The previous torso angles belong to the whole run, not to one module
  // instance: a record of the program's shared state.
  struct PreviousAngles
  {
    bool set = false;
    double x = 0., y = 0.;
  };

  // Turns by the opposite of the foot's roll and pitch: roughly the torso's tilt if this foot lies
  // flat on the ground.
  RotationMatrix untilt(const Pose3D& foot)
  {
    return RotationMatrix::fromRollPitchYaw(-foot.rotation.getXAngle(), -foot.rotation.getYAngle(), 0.);
  }
}

WalkStateEstimator3::WalkStateEstimator3()
  : pitchDiffEntry(registerDebugModify("walk:torsoAngelYDiff"))
{
  for(int i = 0; i < numParticles; ++i)
  {
    sets[0][i] = i;
    sets[1][i] = numParticles + i;
  }
}

WalkStateEstimator3::~WalkStateEstimator3()
{
  if(std::FILE* file = std::fopen(Controller::filePath(delayFile).c_str(), "w"))
  {
    // The mean is cut to a whole number, so 3.9 is stored as 3; init() reads it back as the start
    // value.
    std::fprintf(file, "%d", static_cast<int>(meanActionDelay));
    std::fclose(file);
  }
}

int WalkStateEstimator3::clampDelay(int delay)
{
  return delay < minDelay ? minDelay : delay > maxDelay ? maxDelay : delay;
}

void WalkStateEstimator3::init()
{
  {
    Config walk("Walk");
    timestep = walk.getDouble("timestep", 0.02);
    writeFiles = walk.getBool("writeFiles", false);
  }
  startDelay = defaultDelay;
  if(std::FILE* file = std::fopen(Controller::filePath(delayFile).c_str(), "r"))
  {
    int delay;
    if(std::fscanf(file, "%d", &delay) == 1)
    {
      startDelay = clampDelay(delay);
      if(startDelay != delay)
        logging::info("WalkStateEstimator3: action delay %d in %s is outside %d..%d, using %d\n", delay, delayFile,
                    minDelay, maxDelay, startDelay);
    }
    std::fclose(file);
  }
  meanActionDelay = startDelay;
  // The other set's particles are all drawn from this one before they are used.
  for(WalkParticle& p : pool)
    p.actionDelay = startDelay;
  // Must come before the resets, which read the support leg through these pointers.
  lookUpWalkRepresentations();
  resetParticles();
  resetParticles();
  resample();
}

void WalkStateEstimator3::lookUpWalkRepresentations()
{
  // Provided later in the cycle, so these are last cycle's values; absent
  // ones leave defaults standing in.
  currentWalkAction = getCurrentWalkAction();
  currentWalkState = getCurrentWalkState();
  predictedWalkState = getPredictedWalkState();
  playerInfo = getPlayerInfo();
}

int WalkStateEstimator3::actionSupportLeg() const
{
  return currentWalkAction ? currentWalkAction->walkAction.supportLeg : WalkAction().supportLeg;
}

// Restarts weight, orientation and state but leaves actionDelay alone, so the delay learned so far
// survives a reset.
void WalkStateEstimator3::resetParticle(WalkParticle& particle)
{
  particle.weight = 1.;
  particle.orientation = getTorsoPose()->rotation;
  particle.state = walkStateHistory[restartHistoryEntry];
  particle.state.supportLeg = actionSupportLeg();
  // Drawn in its own statement because C++ does not fix the order in which arguments are
  // evaluated.
  const double vy = sampleNormal(resetVelocityNoise);
  particle.state.comVelocity = Vector2<>(sampleNormal(resetVelocityNoise), vy);
  particle.stateHistory.add(particle.state);
}

void WalkStateEstimator3::resetParticles()
{
  log << "RESET!" << std::endl;
  for(int i = 0; i < numParticles; ++i)
    resetParticle(particle(i));
  // The collected difference normally survives a reset; only a mean beyond 0.5 rad discards it.
  if(!pitchDifference.isEmpty() && std::fabs(pitchDifference.getAverage()) > maxPitchDifference)
    pitchDifference.clear();
}

// Advances the particles by one timestep. The turn increment, noise included, is drawn once and
// shared by all of them; velocity noise and delay changes are drawn per particle.
void WalkStateEstimator3::predictParticles()
{
  const double gz = getSensorData()->gyro.z;
  const double yaw = gz != 0. ? (gz + sampleNormal(rateNoise)) * timestep : 0.;
  const double pitch = (rateY + sampleNormal(rateNoise)) * timestep;
  const double roll = (rateX + sampleNormal(rateNoise)) * timestep;
  const RotationMatrix increment = RotationMatrix::fromRollPitchYaw(roll, pitch, yaw);
  const FKModel& fk = *getFKModel();
  const Pose3D& leftFoot = fk.bodyPartPoses[leftFootPart];
  const Pose3D& rightFoot = fk.bodyPartPoses[rightFootPart];
  const Vector3<> untiltLeft = untilt(leftFoot).getRotationVector();
  const Vector3<> untiltRight = untilt(rightFoot).getRotationVector();
  const Vector3<>& com = fk.centerOfMass;
  const WalkModelParameters& parameters = getWalkModelRep()->model->parameters;

  for(int i = 0; i < numParticles; ++i)
  {
    WalkParticle& p = particle(i);
    const int r = std::rand();
    // Resets and resampling only keep or copy delays, so this rare step up or down is what brings
    // in new values.
    if((r & mutationMask) == 0)
      p.actionDelay = clampDelay(p.actionDelay + ((std::rand() & 1) ? 1 : -1));
    // Stored before anything changes, because weightParticles() takes entry 0 as the state of the
    // previous cycle.
    p.stateHistory.add(p.state);
    p.orientation = p.orientation * increment;
    const WalkAction& action = walkActionHistory[p.actionDelay];
    p.state.supportLeg = action.supportLeg;
    const Vector3<>& u = p.state.supportLeg == 1 ? untiltRight : untiltLeft;
    // Mixes 99 percent of the integrated rotation with 1 percent of the flat-foot tilt, which
    // limits drift. With no other turning, a tilt error halves in about 69 cycles, as 0.99^69 is
    // about 0.5.
    p.orientation = RotationMatrix::fromRotationVector(p.orientation.getRotationVector() * (1. - tiltCorrection) +
                                                       u * tiltCorrection);
    const Pose3D measured[2] = {Pose3D(p.orientation * leftFoot.rotation, p.orientation * (leftFoot.translation - com)),
                                Pose3D(p.orientation * rightFoot.rotation, p.orientation * (rightFoot.translation - com))};
    const double nx = sampleNormal(velocityNoise);
    p.state.comVelocity += Vector2<>(nx, sampleNormal(velocityNoise));
    // Starts from the feet measured in the previous cycle. The predicted feet are then replaced by
    // the current measurement, so the prediction contributes velocity, odometry and time.
    p.state = predictWalkState(action, p.state, parameters, timestep);
    const double speed = p.state.comVelocity.abs();
    // Shortens the vector but keeps its direction: (1.2, 1.6) becomes (0.6, 0.8). A non-number
    // passes here and is caught in weightParticles().
    if(speed > maxVelocity)
      p.state.comVelocity *= maxVelocity / speed;
    p.state.feet[0] = measured[0];
    p.state.feet[1] = measured[1];
  }
}

void WalkStateEstimator3::weightParticles()
{
  for(int i = 0; i < numParticles; ++i)
  {
    WalkParticle& p = particle(i);
    const int a = p.state.supportLeg == 1 ? 1 : 0;
    const Vector3<> now = p.state.feet[a].translation;
    const Vector3<> before = p.stateHistory[0].feet[a].translation;
    Vector2<> m(now.x - before.x, now.y - before.y);
    // A standing foot moves backwards relative to the centre of mass, hence the minus sign: from 0
    // to -0.004 m in 0.02 s means 0.2 m/s forwards.
    if(timestep != 0.)
      m /= -timestep;
    const double d = (m - p.state.comVelocity).abs() / measurementSigma;
    // Normal density of the velocity error: about 1.99 for a perfect match and 1.21 for an error
    // of 0.2 m/s.
    p.weight = std::exp(-0.5 * d * d) * densityFactor;
    if(std::isnan(p.weight) || p.weight < 0.)
    {
      log << "particle.weight = " << p.weight << " " << a << " " << m.x << " " << m.y << " " << p.state.comVelocity.x
          << " " << p.state.comVelocity.y << std::endl;
      p.weight = 0.;
      fatal();
    }
  }
}

void WalkStateEstimator3::getWeightedAverage()
{
  meanActionDelay = 0.;
  double W = 0.;
  Vector3<> feet[2], rotationSum;
  Vector2<> velocity, odometry;
  for(int i = 0; i < numParticles; ++i)
  {
    const WalkParticle& p = particle(i);
    W += p.weight;
    feet[0] += p.state.feet[0].translation * p.weight;
    feet[1] += p.state.feet[1].translation * p.weight;
    velocity += p.state.comVelocity * p.weight;
    odometry += p.state.odometry.translation * p.weight;
    rotationSum += p.orientation.getRotationVector() * p.weight;
    meanActionDelay += p.weight * p.actionDelay;
  }
  weightSum = W;
  if(std::isnan(W) || W < 0.)
  {
    log << "weight sum = " << W << std::endl;
    fatal();
    return; // the estimate stays the last sound one
  }
  if(W <= minWeightSum)
  {
    log << "---- getWeightedAverage: weights too small, reset!" << std::endl;
    resetParticles();
    return;
  }
  // These values are not averaged but taken from particle 0; a support leg, for one, has no
  // meaningful mean.
  const WalkParticle& first = particle(0);
  estimate.supportLeg = first.state.supportLeg;
  estimate.time = first.state.time;
  estimate.odometry.rotation = first.state.odometry.rotation;
  for(int f = 0; f < 2; ++f)
    estimate.feet[f] = Pose3D(first.state.feet[f].rotation, feet[f] / W);
  estimate.comVelocity = velocity / W;
  estimate.odometry.translation = odometry / W;
  meanActionDelay /= W;
  estimatedOrientation = rotationSum.abs() > 0. ? RotationMatrix::fromRotationVector(rotationSum / W) : RotationMatrix();
}

// Share of particles to replace: how far the fast average lies below the slow one, limited to
// 0..1. Averages of 80 and 100 give 0.2; 0 divided by 0 counts as 0.
double WalkStateEstimator3::injectionRatio(double W)
{
  slowWeightAverage += (W - slowWeightAverage) * averageRate;
  fastWeightAverage += (W - fastWeightAverage) * averageRate;
  const double ratio = 1. - fastWeightAverage / slowWeightAverage;
  return std::isnan(ratio) ? 0. : ratio < 0. ? 0. : ratio > 1. ? 1. : ratio;
}

// Steps along the summed weights at even distances from one random start, so draws are
// proportional to weight plus offset. Entry 7 drawn three times is recorded as 7, -8, -8; a repeat
// of entry 0 reads -1 and stays distinct from a first draw. Returns the number of draws.
int WalkStateEstimator3::systematicDraw(double offset, double step, int* drawn, bool* taken) const
{
  // Systematic draw: a particle drawn first goes over by its index; a repeated draw
  // is marked (-1 - source index) and gets a free pool entry later.
  const int* source = sets[current];
  double next = (std::rand() / randLimit) * step;
  double sum = 0.;
  int j = 0;
  for(int i = 0; i < numParticles; ++i)
  {
    sum += offset + pool[source[i]].weight;
    while(next < sum && j < numParticles)
    {
      drawn[j++] = taken[source[i]] ? -1 - source[i] : source[i];
      taken[source[i]] = true;
      next += step;
    }
  }
  return j;
}

// A first draw keeps its pool entry without copying; repeats and slots to be injected get free
// entries. Slots from j on hold old contents until injectParticle() fills them.
void WalkStateEstimator3::switchSets(const int* drawn, const bool* taken, int j)
{
  // The entries the new set does not hold become the other set.
  int freeEntries[2 * numParticles];
  int freeCount = 0;
  for(int e = 0; e < 2 * numParticles; ++e)
    if(!taken[e])
      freeEntries[freeCount++] = e;
  int nextFree = 0;
  int* target = sets[1 - current];
  for(int k = 0; k < numParticles; ++k)
  {
    if(k < j && drawn[k] >= 0)
      target[k] = drawn[k];
    else
    {
      target[k] = freeEntries[nextFree++];
      // Sources are marked as taken and so are never among the free entries; no copy overwrites a
      // particle still needed.
      if(k < j)
        pool[target[k]] = pool[-1 - drawn[k]];
    }
  }
  int* other = sets[current];
  // Exactly numParticles entries remain. With 100 particles and 70 distinct draws, 130 are free,
  // 30 go to the new set and 100 are left.
  for(int k = 0; k < numParticles; ++k)
    other[k] = freeEntries[nextFree + k];
  current = 1 - current;
}

void WalkStateEstimator3::resample()
{
  const int* source = sets[current];
  double W = 0.;
  for(int i = 0; i < numParticles; ++i)
    W += pool[source[i]].weight;
  const double ratio = injectionRatio(W);
  // Each particle gets five times the mean weight on top of its own, 6W in total. With a ratio of
  // 0, a particle of weight 0 is still drawn 5/6 times on average.
  const double offset = W * uniformShare / numParticles;
  // A ratio of 0.2 widens the step so that about 80 of 100 places are drawn. A ratio of 1 makes it
  // infinite for a positive W, and nothing is drawn.
  const double step = (numParticles * offset + W) / ((1. - ratio) * numParticles);

  int drawn[numParticles];
  bool taken[2 * numParticles] = {};
  const int j = systematicDraw(offset, step, drawn, taken);
  switchSets(drawn, taken, j);

  weightSumHistory.add(W);
  log << "weightingsSum : " << W << " avg " << weightSumHistory.getAverage() << "  injecting " << (numParticles - j)
      << " particles " << std::endl;
  // Must return before the loop below, where j is a divisor.
  if(j == 0)
  {
    log << "resampling failed! (j=0)" << std::endl;
    logging::info("resampling failed! (j=0)\n");
    resetParticles();
    return;
  }
  for(int k = j; k < numParticles; ++k)
    injectParticle(k, particle(std::rand() % j));
}

// Restarts the walk state from the history but takes orientation, state history and delay from a
// drawn particle, so what the filter learned of these is kept.
void WalkStateEstimator3::injectParticle(int slot, const WalkParticle& drawn)
{
  WalkParticle& p = particle(slot);
  p.orientation = drawn.orientation;
  p.stateHistory = drawn.stateHistory;
  p.actionDelay = drawn.actionDelay;
  p.state = walkStateHistory[restartHistoryEntry];
  p.state.supportLeg = actionSupportLeg();
  p.stateHistory.add(p.state);
}

void WalkStateEstimator3::computeRates()
{
  const TorsoAngles& angles = *getTorsoAngles();
  SharedState::Access<PreviousAngles> previousAccess = sharedState().access<PreviousAngles>();
  PreviousAngles& previous = *previousAccess;
  // The first call has no earlier angles; using the current ones makes the rates 0 instead of a
  // jump.
  if(!previous.set)
  {
    previous.x = angles.angleX;
    previous.y = angles.angleY;
    previous.set = true;
  }
  rateX = (angles.angleX - previous.x) / timestep * rateDamping;
  rateY = (angles.angleY - previous.y) / timestep * rateDamping;
  previous.x = angles.angleX;
  previous.y = angles.angleY;

  const Vector3<>& gyro = getSensorData()->gyro;
  if(gyro.abs() > 0.)
    gyroSeen = true;
  if(gyroSeen && playerInfo && playerInfo->unum == calibrationPlayer)
  {
    calibrateGyro(gyroX, gyro.x, angles.angleX, rateX);
    calibrateGyro(gyroY, gyro.y, angles.angleY, rateY);
  }
}

// Learns how far the torso really turns per radian integrated from the gyroscope. The rate must
// already be set on entry, since it stays in use until 11 gains are known.
void WalkStateEstimator3::calibrateGyro(GyroAxis& axis, double g, double angle, double& rate)
{
  axis.raw.add(g);
  axis.bias = axis.raw.getAverage();
  axis.increments.add((g - axis.bias) * gyroIncrementScale);
  axis.angles.add(angle);
  if(std::fabs(angle) > maxCalibrationAngle)
  {
    axis.increments.clear();
    axis.angles.clear();
  }
  else if(axis.angles.isFull() && std::fabs(axis.increments.getSum()) > minCalibrationTurn)
  {
    // An angle change of 0.12 with increments adding up to 0.10 gives a gain of 1.2. The minimum
    // turn keeps the divisor away from 0, and clearing keeps windows from overlapping.
    axis.gains.add((axis.angles[0] - axis.angles.oldest()) / axis.increments.getSum());
    axis.increments.clear();
    axis.angles.clear();
  }
  if(axis.gains.getNumberOfEntries() < minGains)
    axis.gain = 0.;
  else
  {
    axis.gain = axis.gains.getAverage();
    rate = (g - axis.bias) * gyroIncrementScale * axis.gain / timestep;
  }
}

bool WalkStateEstimator3::canFilter() const
{
  const TorsoAngles& angles = *getTorsoAngles();
  // The poses must be present because predictParticles() and writeTraces() index them unchecked.
  // An angle that is not a number fails its comparison and also blocks filtering.
  return getFKModel()->bodyPartPoses && getGroundContactState()->contact && std::fabs(angles.angleX) <= maxFilterTilt &&
         std::fabs(angles.angleY) <= maxFilterTilt && !(predictedWalkState && predictedWalkState->waiting) &&
         currentWalkAction && currentWalkAction->active;
}

// Resets both index sets, so no old particle remains. Weights are then 1 and orientations equal,
// which makes the estimated orientation that of the torso pose.
void WalkStateEstimator3::restartFilter()
{
  resetParticles();
  current = 1 - current;
  resetParticles();
  getWeightedAverage();
}

void WalkStateEstimator3::execute()
{
  lookUpWalkRepresentations();
  computeRates();
  // Both histories grow in each cycle, filtering or not, because their indices count cycles of
  // delay.
  walkActionHistory.add(currentWalkAction ? currentWalkAction->walkAction : WalkAction());
  walkStateHistory.add(currentWalkState ? currentWalkState->walkState() : WalkState());
  if(!canFilter())
  {
    restartFilter();
    return;
  }
  predictParticles();
  weightParticles();
  // Comes before resampling: copies keep their old weights, so averaging afterwards would count
  // heavy particles twice.
  getWeightedAverage();
  resample();
  pitchDifference.add(estimatedOrientation.getYAngle() - getTorsoAngles()->angleY);
  if(writeFiles)
    writeTraces();
}

void WalkStateEstimator3::writeTraces() const
{
  const int support = actionSupportLeg() == 1 ? 1 : 0;
  const int estimated = estimate.supportLeg == 1 ? 1 : 0;
  // This local hides the member of the same name, the index of the active set.
  const WalkState current = currentWalkState ? currentWalkState->walkState() : WalkState();
  const FKModel& fk = *getFKModel();
  const Pose3D& l = fk.bodyPartPoses[leftFootPart];
  const Pose3D& r = fk.bodyPartPoses[rightFootPart];
  if(std::FILE* file = openTraceFile("/tmp/state2x.txt", true))
  {
    // The negated foot pitch is the torso pitch a flat foot implies, for comparison with the
    // estimate in the last column.
    std::fprintf(file, "%lf %lf  %lf %lf  %lf %lf  %lf \n", clampTen(current.feet[support].translation.x),
                 clampTen(current.comVelocity.x), estimate.feet[estimated].translation.x, estimate.comVelocity.x,
                 -l.rotation.getYAngle(), -r.rotation.getYAngle(), estimatedOrientation.getYAngle());
    std::fclose(file);
  }
  if(std::FILE* file = openTraceFile("/tmp/state2.txt", true))
  {
    std::fprintf(file, "%lf %lf  %lf %lf  %lf %lf  %lf \n", clampTen(current.feet[support].translation.y),
                 clampTen(current.comVelocity.y), estimate.feet[estimated].translation.y, estimate.comVelocity.y,
                 -l.rotation.getXAngle(), -r.rotation.getXAngle(), estimatedOrientation.getXAngle());
    std::fclose(file);
  }
}

void WalkStateEstimator3::fatal()
{
  logging::error("WalkStateEstimator3: particle weights are not numbers, the run stops\n");
  stopWithStatus(2);
}

void WalkStateEstimator3::update(WalkStatePercept& percept)
{
  percept.walkState() = estimate;
  percept.torso.rotation = estimatedOrientation;
  // Position of the torso origin relative to the centre of mass, the same origin the feet use.
  percept.torso.translation = estimatedOrientation * (Vector3<>() - getFKModel()->centerOfMass);
  percept.actionDelayTime = timestep * meanActionDelay;
  percept.actionDelay = meanActionDelay;
  percept.weightSum = weightSum;
  const double averageDifference = pitchDifference.getAverage();
  percept.torsoAngleY = getTorsoAngles()->angleY + averageDifference;
  if(pitchDiffEntry->watchCount.load() > 0 || pitchDiffEntry->setMode.load() != 0)
  {
    double shown = averageDifference; // a value a client sets is discarded
    applyDebugModify(*pitchDiffEntry, shown);
  }
}

MAKE_MODULE(WalkStateEstimator3)
