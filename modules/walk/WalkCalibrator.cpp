/*
 * Steers the robot through repeated straight legs beside a field line and tunes two factors from
 * the errors left at the end of each leg. execute adds up the odometry, matches a seen line
 * against the wanted one and lets nextState choose the state; the update methods turn that state
 * and the latest line errors into walk, head and correction outputs. endLeg collects the errors in
 * two-entry rings, which either correct the factors or end the run. Line distances are in
 * millimetres, odometry positions in metres.
 */
#include "modules/walk/WalkCalibrator.h"

#include <cmath>
#include <cstdio>

#include "framework/Controller.h"
#include "framework/Logging.h"
#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"

namespace
{
  constexpr int buttonHoldMs = 2000;        // a press counts only this long after a state change
  constexpr double referenceLineDistance = 200.; // mm between the robot and its reference line
  constexpr double minReferenceDistance = 100.;  // mm: nearer lines are not chosen
  constexpr double maxReferenceDistance = 500.;  // mm: further references are not walked to
  constexpr double legLength = 1.;          // m
  constexpr int maxLostCycles = 30;
  constexpr int maxLostCyclesConverged = 4;
  constexpr double walkThreshold = 1.;      // line match while walking
  constexpr double trackThreshold = 100.;   // line match otherwise
  constexpr double alignedAngle = 0.02;     // rad
  constexpr double alignedDistance = 5.;    // mm
  constexpr double convergedAngle = 0.1;    // rad
  constexpr double convergedDistance = 50.; // mm
  constexpr double convergedRotation = 0.1; // rad
  constexpr double convergedDrift = 50.;    // mm
  constexpr double rotationGain = 6e-7;
  constexpr double odometryRotationGain = 2e-6;
  constexpr double walkSpeed = 100.;        // mm/s
  constexpr double turnSpeed = 0.25;        // rad/s
  constexpr double speedScale = 2.5;        // measured speed per unit of correction
  constexpr double headTilt = -0.15;        // rad

  bool small(const StatRing<2>& ring, double limit) { return ring.isEmpty() || std::fabs(ring.mean()) < limit; }
}

const char* WalkCalibrator::stateName(CalibrationState s)
{
  static const char* const names[] = {"DEAD", "INIT", "WALK", "TURN180", "RESETPOS"};
  return s >= DEAD && s <= RESETPOS ? names[s] : "?";
}

double WalkCalibrator::foldLineAngle(double x)
{
  // Directions half a turn apart describe the same line, so one shift by pi is enough after
  // normalizing: 3.0 rad becomes about -0.14.
  x = normalizeAngle(x);
  if(x < -pi / 2.)
    x += pi;
  if(x > pi / 2.)
    x -= pi;
  return x;
}

std::string WalkCalibrator::rotationKey() const
{
  return "nao" + std::to_string(getPlayerInfo()->unum) + "_rotationFactor";
}

std::string WalkCalibrator::odometryRotationKey() const
{
  return "nao" + std::to_string(getPlayerInfo()->unum) + "_odometryRotationFactor";
}

void WalkCalibrator::init()
{
  // The keys carry the player number, such as nao3_rotationFactor for number 3, and must stay the
  // ones saveFactors writes.
  rotationFactor = config.getDouble(rotationKey().c_str(), 0.);
  odometryRotationFactor = config.getDouble(odometryRotationKey().c_str(), 0.);
}

void WalkCalibrator::saveFactors()
{
  config.setDouble(rotationKey().c_str(), rotationFactor);
  config.setDouble(odometryRotationKey().c_str(), odometryRotationFactor);
  config.save();
}

bool WalkCalibrator::matchLine(const LinePercept::Line& line, double threshold)
{
  const LinePercept::Line* best = nullptr;
  double bestF = 0.;
  for(const LinePercept::Line& q : getLinePercept()->lines)
  {
    const float dDifference = q.d - line.d;
    // The score adds radians and hundreds of millimetres: 0.1 rad and 50 mm off give 0.1 + 0.5 =
    // 0.6, which passes a threshold of 1.
    const double f = std::fabs(foldLineAngle(q.alpha) - line.alpha) + std::fabs(dDifference) / 100.;
    if(!best || f < bestF)
    {
      best = &q;
      bestF = f;
    }
  }
  // The negated comparison also rejects a score that is not a number. trackedLine may itself be
  // the argument, so it is written only after the search.
  if(!best || !(bestF < threshold))
    return false;
  trackedLine = *best;
  trackedLine.alpha = static_cast<float>(foldLineAngle(best->alpha));
  return true;
}

void WalkCalibrator::execute()
{
  if(!skillRequested)
    return;
  // The order matters: accumulateOdometry counts a lost cycle first and trackLine resets the count
  // on a match, so nextState sees 0 whenever the line was found in this cycle.
  accumulateOdometry();
  trackLine();
  const int now = getFrameInfo()->timeMs;
  // The wait since the last state change keeps one held press from running through several states
  // in consecutive cycles.
  const bool button = getButtonState()->chest && now - stateSince > buttonHoldMs;
  const CalibrationState next = nextState(button);
  if(next != state)
  {
    state = next;
    logging::info("WalkCalibration  state = %s\n", stateName(state));
    stateSince = now;
  }
  if(state == INIT && getTorsoAngles()->calibrated)
    chooseReferenceLine();
}

// The turn and the forward distance since the last cycle, the distance along
// the previous heading.
void WalkCalibrator::accumulateOdometry()
{
  const Pose2D& o = getOdometry()->pose;
  const double r = lastOdometry.rotation;
  // Summing normalized differences lets angleTurned grow past pi, which the end of TURN180 tests
  // for and a normalized heading could not show.
  angleTurned += normalizeAngle(o.rotation - lastOdometry.rotation);
  distanceWalked += (o.translation.x - lastOdometry.translation.x) * std::cos(-r) -
                    (o.translation.y - lastOdometry.translation.y) * std::sin(-r);
  lastOdometry = o;
  ++lostCycles;
}

void WalkCalibrator::trackLine()
{
  // While walking, the line follows its own last match under a tight limit; in the other states
  // the limit of 100 lets nearly any seen line match. Without a match angleError and distError
  // keep their old values.
  if(state == WALK ? matchLine(trackedLine, walkThreshold) : matchLine(referenceLine, trackThreshold))
  {
    lostCycles = 0;
    angleError = trackedLine.alpha;
    distError = referenceLine.d - trackedLine.d;
  }
}

// Not a pure query: transitions reset counters, and endLeg can change the factors, so it runs once
// per cycle and its result must become the state.
WalkCalibrator::CalibrationState WalkCalibrator::nextState(bool button)
{
  CalibrationState next = state;
  switch(state)
  {
    case DEAD:
      if(button)
      {
        next = INIT;
        referenceDistance = -1.;
      }
      break;
    case INIT:
      // Without a usable reference line a press gives up instead of leaving the robot standing for good.
      if(button && referenceDistance > 0. && referenceDistance < maxReferenceDistance)
      {
        next = RESETPOS;
        distanceWalked = 0.;
        lostCycles = 0;
      }
      else if(button)
        next = DEAD;
      break;
    case WALK:
      if(button)
        next = DEAD;
      else if(distanceWalked > legLength || lostCycles > maxLostCycles)
        next = endLeg();
      break;
    case TURN180:
      if(button)
        next = DEAD;
      else if(angleTurned > pi)
        next = RESETPOS;
      break;
    case RESETPOS:
      if(button)
        next = DEAD;
      else if(std::fabs(angleError) < alignedAngle && std::fabs(distError) < alignedDistance)
      {
        next = WALK;
        distanceWalked = 0.;
        legStart = getOdometry()->pose;
      }
      break;
  }
  return next;
}

void WalkCalibrator::chooseReferenceLine()
{
  LinePercept::Line line;
  const int dist = getLinePercept()->getClosestLine(Vector2<int>(0, 0), line);
  const double a = foldLineAngle(line.alpha);
  if(referenceDistance < 0. || (dist > minReferenceDistance && dist < referenceDistance))
  {
    referenceLine = line;
    referenceLine.alpha = static_cast<float>(a);
    referenceDistance = dist;
    logging::info("reference line  distance %lf  alpha %lf  d %lf\n", static_cast<double>(dist), a,
                  static_cast<double>(line.d));
  }
  // Only the side of the chosen line is kept as the target: a line seen at d = -340 gives alpha 0
  // and d = -200, while referenceDistance stays at 340 for the test in nextState.
  referenceLine.alpha = 0.f;
  referenceLine.d = static_cast<float>(referenceLine.d > 0.f ? referenceLineDistance : -referenceLineDistance);
}

WalkCalibrator::CalibrationState WalkCalibrator::endLeg()
{
  const Pose2D& o = getOdometry()->pose;
  const double r = legStart.rotation;
  const double rotationError = o.rotation - legStart.rotation;
  // The sideways part of the leg in the frame of its start, in mm: with r = 0 and 0.03 m gained in
  // y the drift is 30.
  const double drift = 1000. * ((o.translation.x - legStart.translation.x) * std::sin(-r) +
                                (o.translation.y - legStart.translation.y) * std::cos(-r));
  angleErrors.add(angleError);
  distErrors.add(distError);
  rotationErrors.add(rotationError);
  driftErrors.add(drift);
  logging::info("distanceWalked = %lf  angleError = %lf  distError = %lf   odo err %lf %lf    f %lf  odo f %lf\n",
                distanceWalked, angleError, distError, rotationError, drift, rotationFactor, odometryRotationFactor);
  CalibrationState next = TURN180;
  // The ring holds two, so this runs after every second leg. Only angleErrors is cleared and so
  // counts the legs; the other rings overwrite both slots before the next evaluation.
  if(angleErrors.isFull())
  {
    // A line lost for more than 4 cycles leaves old errors behind, so such a leg does not count as
    // converged.
    const bool converged = lostCycles <= maxLostCyclesConverged && std::fabs(angleErrors.mean()) < convergedAngle &&
                           small(distErrors, convergedDistance) && small(rotationErrors, convergedRotation) &&
                           small(driftErrors, convergedDrift);
    if(converged)
    {
      saveFactors();
      logging::info("DONE  rotationFactor = %lf   odometryRotationFactor = %lf\n", rotationFactor,
                    odometryRotationFactor);
      next = DEAD;
    }
    else
    {
      // A mean distance error of 40 mm adds 6e-7 * 40 = 2.4e-5 to the factor; a negative mean
      // lowers it.
      if(!distErrors.isEmpty())
        rotationFactor += rotationGain * distErrors.mean();
      if(!driftErrors.isEmpty())
        odometryRotationFactor += odometryRotationGain * driftErrors.mean();
      logging::info("-------------------\n");
    }
    angleErrors.clear();
  }
  // The robot turns about: the line now lies on its other side.
  angleTurned = 0.;
  referenceLine.d = -referenceLine.d;
  trackedLine.d = -trackedLine.d;
  return next;
}

void WalkCalibrator::update(WalkCorrection& correction)
{
  // Unordered reads: the calibrator may run where no motion modules are.
  const WalkingEngineOutput* walkingEngineOutput = getWalkingEngineOutput();
  if(!getMotionRequest() || !walkingEngineOutput)
    return;
  // At 100 mm/s the scale is 40, so a rotationFactor of 2.4e-5 gives a correction of 9.6e-4; a
  // negative speed reverses the sign.
  const double s = walkingEngineOutput->speed.translation.x / speedScale;
  correction.rotationCorrection = rotationFactor * s;
  correction.odometryRotationCorrection = odometryRotationFactor * s;
}

void WalkCalibrator::update(SkillRequest& request)
{
  skillRequested = true;
  request.skill = SkillRequest::none;
  MotionRequest& motion = request.motionRequest;
  switch(state)
  {
    case DEAD:
      motion.motion = MotionId::DEAD;
      break;
    case INIT:
      motion.motion = MotionId::STAND;
      break;
    case WALK:
      motion.motion = MotionId::WALK;
      motion.walkRequest = Pose2D(0., walkSpeed, 0.);
      break;
    case TURN180:
      motion.motion = MotionId::WALK;
      motion.walkRequest = Pose2D(turnSpeed, 0., 0.);
      break;
    case RESETPOS:
      motion.motion = MotionId::WALK;
      // The offset is walked at right angles to the angle error: angleError 0 with distError 20
      // asks for 20 sideways only, 0.1 with 40 for a turn of 0.05 and about (-4, 39.8). The
      // request fades as the errors shrink.
      motion.walkRequest =
        Pose2D(0.5 * angleError, -distError * std::sin(angleError), distError * std::cos(angleError));
      break;
  }
}

void WalkCalibrator::update(HeadMotionRequest& request)
{
  request.pan = 0.;
  request.tilt = headTilt;
}

MAKE_MODULE(WalkCalibrator)
