/*
 * Searches for better approach parameters of one kick by repeating it in the simulator and scoring
 * each shot. execute() drives the trial states, and once the ball rests evaluateKick() adds the
 * shot to the running statistics, derives a fitness and lets phaseStep() decide whether the
 * current parameters have had enough kicks. params is the shared link: the optimiser's vectors are
 * written into it, update() publishes it to the kick skill, and the winner is saved from it. The
 * statistics belong to one parameter set and must be reset whenever another one is applied.
 * Fitness is better when higher, while the optimiser minimises, so the sign changes on the way in
 * and out.
 */
#include "modules/motionlearn/SkillKickPSO.h"

#include "framework/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "framework/Time.h"
#include "math/Common.h"
#include "tools/monitor/MonitorConnection.h"
#include "tools/monitor/SimsparkStarter.h"
#include "tools/paramopt/ClientOpt.h"
#include "tools/paramopt/CmaesWrapper.h"

namespace
{
// Only even numbers appear here because saveParams() stores the mirrored kick under the next odd
// number.
constexpr int kickNumbers[SkillKickPSO::numOfKickTypes] = {2, 4, 6, 8, 10, 12};
// rad; kick type 5 (the long special-action kick) is taken as straight ahead.
constexpr double nominalAngles[SkillKickPSO::numOfKickTypes] = {0.0937548, 0.439796, pi_2, -0.790681, 0.0, 0.0};
// Ranges of the eight optimised parameters; step sizes are 5 % of each range.
constexpr double lowerBounds[SkillKickPSO::numOfParameters] = {0, -0.15, 0, 0, 0, 0, 0, 0};
constexpr double upperBounds[SkillKickPSO::numOfParameters] = {0.2, 0.15, 0.2, 0.15, pi_4, 0.3, 1, 3};
constexpr double stepShare = 0.05;

constexpr int idleMessages = 300;        // server messages before the experiment starts
constexpr int placementDelay = 5000;     // ms after init before the first placement
constexpr int placementInterval = 1000;  // ms between placements
constexpr int settleTime = 2000;         // ms standing at the start pose
constexpr int approachTimeout = 10000;   // ms for the skill to start the kick
constexpr int missedKickPenalty = 20000; // ms counted as duration of a kick that never happened
constexpr int afterKickTime = 2000;      // ms before the rolling ball is watched
constexpr int nudgeInterval = 500;       // ms between ball nudges during the approach
constexpr double nudgeSpeed = 0.2;       // m/s
constexpr double startDistance = 1.5;    // m between robot and ball at the start
constexpr int startPoses = 15;           // 5 positions x 3 headings
constexpr int kicksPerServer = 100;      // a fresh simulator every that many kicks
constexpr double kickTargetX = 10.0;     // m
constexpr double angleToleranceDeg = 5.0;

double sampleSpread(int n, double sum, double sum2)
{
  if(n <= 1)
    return 0.0;
  return std::sqrt(double(n) / (n - 1) * (sum2 / n - (sum / n) * (sum / n)));
}

// Six significant digits, as a text stream in its default format gives them.
double sixDigits(double value)
{
  std::stringstream s;
  s << value;
  double out = 0.0;
  s >> out;
  return out;
}
} // namespace

SkillKickPSO::SkillKickPSO()
{
  kickType = config.getInt("kickType", 0);
  kickTypeKnown = kickType >= 0 && kickType < numOfKickTypes;
  // Type 0 stands in so that the table lookups stay in range until init() reports the bad value
  // and requests the stop.
  if(!kickTypeKnown)
    kickType = 0;
  // For these types fitness() also charges a mean direction that strays from the nominal angle.
  angleCounts = kickType == 0 || kickType == 1 || kickType == 3;
  noWaitBeforeKick = config.bindBool("noWaitBeforeKick", false);
  maxDist = config.bindDouble("maxDist", -1.0);
  useDistMin = config.bindBool("useDistMin", false);
  useHeight = config.bindBool("useHeight", false);
  useTime = config.bindBool("useTime", true);
}

SkillKickPSO::~SkillKickPSO() = default;

int SkillKickPSO::kickNumber() const { return kickNumbers[kickType]; }

int SkillKickPSO::robotType() const { return getSimsparkInfo() ? getSimsparkInfo()->robotType : 0; }

void SkillKickPSO::init()
{
  const int now = getFrameInfo()->timeMs;
  initTime = now;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  if(!kickTypeKnown)
  {
    logging::info("[SkillKickPSO] config/SkillKickPSO.cfg: kickType %d is not a kick type (0 to 5)\n",
                config.getInt("kickType", 0));
    stopRequested = true;
  }
  populationSize = config.getInt("populationSize", 20);
  minKicks = config.getInt("minKicksPerParticle", 15);
  maxKicks = config.getInt("maxKicksPerParticle", 30);
  finalKicks = config.getInt("kicksForFinalEvaluation", 900);
  itersBeforeStop = config.getInt("iterationsBeforeStop", 15);
  kicksNeeded = maxKicks;
  optimiser.reset();
  totalKicks = evaluations = trialState = 0;
  resetStatistics();
  startPose = startPoseFor(0); // params.angle is still 0 here
  lastNudge = now;
  loadParams();
  phase = 0;
}

// Gives the k-th of 15 start poses on a half circle of 1.5 m around the origin, where the ball
// lies. k / 3 picks one of five positions and k % 3 a heading of -45, 0 or 45 degrees, all turned
// back by the kick angle a. With a = 0, k = 4 gives i = 1 and theta = -45 degrees, hence the
// position (-1.06, 1.06) and heading 0.
Pose2D SkillKickPSO::startPoseFor(int k) const
{
  const double a = params.angle;
  const int i = (k % startPoses) / 3;
  const double theta = i * pi_4 - pi_2 - a;
  return Pose2D((k % 3) * pi_4 - pi_4 - a, -startDistance * std::cos(theta), -startDistance * std::sin(theta));
}

bool SkillKickPSO::kicking()
{
  const KickMotionOutput* kick = getKickMotionOutput();
  const SpecialActionsOutput* actions =
      getSpecialActionsOutput();
  // Special actions 0 to 2 are stand and the two stand-ups, not kicks.
  return (kick && kick->active) || (actions && actions->active && actions->executedSpecialAction > 2);
}

void SkillKickPSO::execute()
{
  if(getSimsparkInfo()->messageCounter < idleMessages)
    return;
  const int now = getFrameInfo()->timeMs;
  // Before kick-off the running trial is dropped without being counted; the statistics of earlier
  // kicks stay.
  if(getGamestate()->playmodeInt == beforeKickOff)
  {
    trialState = 0;
    stateTime = now;
  }
  const Groundtruth& truth = *getGroundtruth();
  maxBallHeight = std::max(maxBallHeight, truth.ball3D.z);
  advanceTrial(now);
  // Stored after advanceTrial(), because state 5 compares the ball with its position one cycle
  // earlier; stored before, the difference would be 0 at once.
  lastBall = truth.ball;
}

// A trial may start only when ground truth has the robot at the start pose and the robot itself
// sees the ball near the origin. Its relative ball is therefore turned by the true heading and
// shifted by the true position: a robot at (-1.5, 0) with heading 0 that sees the ball at (1.5, 0)
// yields (0, 0).
bool SkillKickPSO::placed() const
{
  const Groundtruth& truth = *getGroundtruth();
  const Pose2D& me = truth.myself;
  Vector2<> ball = getBallPos()->relativePos; // robot frame, turned into field coordinates
  ball.rotate(me.rotation);
  ball += me.translation;
  return (me.translation - startPose.translation).abs() < 0.2 &&
         std::fabs(normalizeAngle(me.rotation - startPose.rotation)) < 0.3 &&
         getGamestate()->playmodeInt != beforeKickOff && getFrameInfo()->timeMs - lastPlacement >= 501 &&
         !getFallState()->fallen && ball.abs() < 0.3;
}

// States: 0 placing, 1 settling, 2 approach under the kick skill, 3 kick motion running, 4 ball
// rolling, 5 waiting for the ball to rest. A trial counts only when state 5 calls evaluateKick(),
// which also sets the state back to 0.
void SkillKickPSO::advanceTrial(int now)
{
  const bool isKicking = kicking();
  switch(trialState)
  {
  case 0:
    if(placed())
    {
      trialState = 1;
      stateTime = now;
    }
    break;
  case 1:
    if(now - stateTime > settleTime)
    {
      trialState = 2;
      // The height is cleared here because execute() raises it in every state, so bounces from
      // placing the ball would otherwise count for the kick.
      maxBallHeight = 0.0;
      kickStart = now;
    }
    break;
  case 2:
    if(isKicking)
    {
      trialState = 3;
      stateTime = now;
    }
    else if(getFallState()->fallen)
    {
      // A fall before the kick repeats the trial from the same start pose, since neither the
      // statistics nor startPose change.
      trialState = 0;
      stateTime = now;
    }
    else if(getGroundtruth()->ball.abs() > 3.0 || now - kickStart > approachTimeout)
    {
      // A kick that never came is still scored. Moving kickStart 20 s back makes state 3 record a
      // duration of a little over 20000 ms, which costs this kick about 80 fitness points when
      // useTime is set, before averaging.
      trialState = 3;
      kickStart = now - missedKickPenalty;
    }
    else
      nudgeBall(now);
    break;
  case 3:
    if(!isKicking)
    {
      trialState = 4;
      // The duration runs from the start of the approach to the end of the motion, so a slow
      // approach costs fitness as well.
      kickDuration = now - kickStart;
      stateTime = now;
    }
    break;
  case 4:
    if(now - stateTime > afterKickTime)
    {
      trialState = 5;
      stateTime = now;
    }
    break;
  case 5:
    if((getGroundtruth()->ball - lastBall).abs() < 0.001)
      evaluateKick();
    break;
  }
}

// Pushes the ball gently in a random direction while the robot approaches, so the parameters are
// tested on a ball that does not lie still. Kick types 4 and 5 are left alone. The ball keeps its
// true x and y but is set at height 0.
void SkillKickPSO::nudgeBall(int now)
{
  if(now - lastNudge <= nudgeInterval)
    return;
  lastNudge = now;
  if(kickType > 3 || !monitorConnection)
    return;
  // drand48 is never seeded: every run sees the same sequence of pushes.
  const double r = pi2 * drand48();
  Vector3<> position(getGroundtruth()->ball.x, getGroundtruth()->ball.y, 0.0);
  Vector3<> velocity(nudgeSpeed * std::cos(r), nudgeSpeed * std::sin(r), 0.0);
  monitorConnection->setBall(position, velocity);
}

void SkillKickPSO::evaluateKick()
{
  const Groundtruth& truth = *getGroundtruth();
  Statistics& s = statistics;
  ++totalKicks;
  ++s.n;
  const double dist = truth.ball.abs();
  const double height = maxBallHeight;
  const double dir = std::atan2(truth.ball.y, truth.ball.x);
  const double err = std::clamp(normalizeAngle(dir + nominalAngles[kickType]), -1.0, 1.0);
  s.sumDist += dist;
  // A minDist of 0 stands for no kick yet.
  if(s.minDist == 0.0 || dist < s.minDist)
    s.minDist = dist;
  // Directions are added as unit vectors, so the mean survives the wrap at ±pi: 3.1 and -3.1 rad
  // average to pi, where plain numbers would give 0.
  s.sumDir += Vector2<>(std::cos(dir + params.angle), std::sin(dir + params.angle));
  s.sumHeight += height;
  s.sumDuration += kickDuration;
  s.sumErr += err;
  s.sumErr2 += err * err;
  const double meanDir = normalizeAngle(std::atan2(s.sumDir.y, s.sumDir.x));
  const double spread = sampleSpread(s.n, s.sumErr, s.sumErr2);
  // From the tenth kick on, and if the shots average more than 1 m, the measured direction
  // replaces the assumed kick angle. Later start poses and the published parameters then use it. A
  // ball leaving at 0.05 rad with an angle of 0.09 contributes a direction of 0.14.
  if(s.n > 9 && s.sumDist / s.n > 1.0)
    params.angle = meanDir;
  s.sumScore += 5.0 * (maxDist > 0.0 ? std::min(dist, double(maxDist)) : dist);

  const double f = fitness(s.minDist, spread, meanDir);
  kicksNeeded = maxKicks;
  // Promising candidates get more kicks and poor ones are ended early. With fitness limits -10 and
  // 30, f = 10 gives t = 0.5, and with 15 to 30 kicks that is int(22.5) = 22. While the limits are
  // not yet apart, the full maxKicks apply.
  if(maxFitness - minFitness > 0.1)
  {
    const double t = std::clamp((f - minFitness) / (maxFitness - minFitness), 0.0, 1.0);
    kicksNeeded = int(minKicks + (maxKicks - minKicks) * t);
  }
  // This comes before the next start pose is computed, since it may reset the count and swap
  // params, and startPoseFor() depends on both.
  phaseStep(f, spread);
  startPose = startPoseFor(statistics.n);
  trialState = 0;
  if(totalKicks % kicksPerServer == 0)
    sharedState().access<SimsparkStarter>()->stop();
}

// Combines the averages into one number, in points: 5 per metre, minus spread, time and direction
// charges, plus height if wanted. A mean distance of 8 m, a spread of 0.1 rad and 5000 ms give 40
// - 0.3 - 20 = 19.7 without the height and direction terms. It divides by the kick count, so at
// least one kick must have been added.
double SkillKickPSO::fitness(double minDist, double spread, double meanDir) const
{
  const Statistics& s = statistics;
  double f = s.sumScore / s.n - 3.0 * spread;
  // This replaces the distance score instead of adding to it, so maxDist has no effect in this
  // mode.
  if(useDistMin)
    f = 5.0 * minDist - 10.0 * spread;
  if(useHeight)
    f += 20.0 * std::min(s.sumHeight / s.n, 1.0);
  if(useTime)
    f -= 0.004 * s.sumDuration / s.n;
  if(angleCounts)
    f -= 3.0 * std::min(std::fabs(meanDir - nominalAngles[kickType]), 1.0);
  return f;
}

SkillKickPSO::Results SkillKickPSO::results(double f, double spread) const
{
  const Statistics& s = statistics;
  return {f, s.sumDist / s.n, s.sumHeight / s.n, spread, s.sumDuration / s.n};
}

void SkillKickPSO::logResults(const char* what, const Results& r)
{
  log << what << r.fitness << "  dist " << r.dist << "  height " << r.height << "  angleStddev " << r.spread
      << "  time " << r.duration << std::endl;
}

// The numbers labelled as errors are fitness values, so higher is better.
std::string SkillKickPSO::progressLine(double best, const Results& r) const
{
  char line[256];
  std::snprintf(line, sizeof(line),
                "iter %d eval %d  minError %7.2lf   error %7.2lf (t %4.2lf  d %4.2lf a stdv %4.2lf z %4.2lf)\n",
                generation, evaluations, best, r.fitness, r.duration, r.dist, r.spread, r.height);
  return line;
}

void SkillKickPSO::appendExperimentLog(const std::string& text) const
{
  char name[64];
  std::snprintf(name, sizeof(name), "kickopt_%d_type%d.log", kickType, robotType());
  FILE* file = std::fopen(Controller::filePath(name).c_str(), "a");
  if(!file)
  {
    logging::info("[SkillKickPSO] cannot append to \"%s\"\n", name);
    return;
  }
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// Phases: 0 measures the stored parameters, 1 optimises, 2 measures the optimiser's mean, 3 its
// best candidate. The tests for n == finalKicks are hit because n grows by one per call from 0,
// which relies on the reset at each change of phase.
void SkillKickPSO::phaseStep(double f, double spread)
{
  const int n = statistics.n;
  const Results r = results(f, spread);
  if(phase == 0 && n == finalKicks)
  {
    prev = r;
    logResults("prev fitness ", prev);
    char header[160];
    std::snprintf(header, sizeof(header), "=== robot type %d, kick %d, reps %d-%d, useClopt %d\n", robotType(),
                  kickType, minKicks, maxKicks, config.getBool("useClopt", false) ? 1 : 0);
    appendExperimentLog(header + std::string("==== seed ") + progressLine(0.0, prev));
    resetStatistics();
    // The optimiser takes its start point from params, so it must be made before the first
    // candidate overwrites them.
    createOptimiser();
    applyVector(optimiser->nextCandidate());
    phase = 1;
  }
  else if(phase == 1 && n >= kicksNeeded)
    optimisationStep(r);
  else if(phase == 2 && n == finalKicks)
  {
    mean = r;
    logResults("mean fitness ", mean);
    log << "testing best..." << std::endl;
    resetStatistics();
    applyVector(optimiser->getBestParameters());
    SkillKickParameters::printParameterLine("[SkillKickPSO] best  ", params);
    phase = 3;
  }
  else if(phase == 3 && n == finalKicks)
    finish(r);
}

void SkillKickPSO::optimisationStep(const Results& r)
{
  ++evaluations;
  logging::info("fitness: %g\n", r.fitness);
  const int g = optimiser->getGeneration();
  if(g != generation)
  {
    generation = g;
    log << "iterations done: " << g << "   " << std::endl;
    if(const double* s = optimiser->getStdDev())
    {
      log << "stddevs:";
      for(int i = 0; i < numOfParameters; ++i)
        log << " " << s[i];
      log << std::endl;
    }
  }
  minFitness = std::min(minFitness, r.fitness);
  bool improved = false;
  const double best = optimiser->getBestFitness();
  // From the first finished generation on, the optimiser's own best may also raise the limit and
  // count as an improvement.
  if(generation >= 1 && -best > maxFitness)
  {
    maxFitness = -best;
    improved = true;
  }
  // Answers the candidate handed out last, so it has to come before nextCandidate() is called
  // again.
  optimiser->setFitness(-r.fitness);
  if(r.fitness > maxFitness)
  {
    maxFitness = r.fitness;
    improved = true;
    logResults("found fitness ", r);
    SkillKickParameters::printParameterLine("[SkillKickPSO] new best  ", params);
  }
  char times[64];
  std::snprintf(times, sizeof(times), "%u %.0lf  ", unsigned((getCurrentTimeMs() - wallStart) / 1000),
                getFrameInfo()->time - simStart);
  appendExperimentLog(times + progressLine(maxFitness, r));
  if(improved)
    lastImprovement = generation;
  // Learning goes on until itersBeforeStop generations pass without improvement: after a last gain
  // in generation 12 and with 15 allowed, it ends at generation 27.
  if(generation < lastImprovement + itersBeforeStop)
    applyVector(optimiser->nextCandidate());
  else
  {
    log << "learning done, testing mean..." << std::endl;
    if(const double* m = optimiser->getMean())
      applyVector(m);
    else
      log << "mean not implemented in optimizer!" << std::endl;
    SkillKickParameters::printParameterLine("[SkillKickPSO] mean  ", params);
    phase = 2;
  }
  resetStatistics();
}

void SkillKickPSO::finish(const Results& bestResults)
{
  Results found = bestResults;
  logResults("best fitness ", found);
  const char* label = "best";
  // At this point params hold the best candidate, so only a win of the mean needs another vector
  // applied before saving.
  if(found.fitness < mean.fitness)
  {
    found = mean;
    label = "mean";
    if(const double* m = optimiser->getMean())
      applyVector(m);
  }
  char summary[512];
  std::snprintf(summary, sizeof(summary),
                "robot type %d, kick %d: prev %f (d %.3f, h %lf, a %.3f, t %.0f), found %f (d %.3f, h %lf, a %.3f, "
                "t %.0f) %s",
                robotType(), kickNumber(), prev.fitness, prev.dist, prev.height, prev.spread, prev.duration,
                found.fitness, found.dist, found.height, found.spread, found.duration, label);
  log << summary << std::endl;
  // Only a result better than the stored parameters, measured over the same number of kicks,
  // reaches the results log and the parameter file.
  if(found.fitness > prev.fitness)
  {
    if(FILE* file = std::fopen(Controller::filePath("learn_kick_results.log").c_str(), "a"))
    {
      std::fprintf(file, "%s\n", summary);
      std::fclose(file);
    }
    else
      logging::info("[SkillKickPSO] cannot append to \"learn_kick_results.log\"\n");
    saveParams();
  }
  stopRequested = true;
  phase = 0;
  resetStatistics();
}

// Copies an optimiser vector into params. The index order must match start[] in createOptimiser()
// and the two bounds tables.
void SkillKickPSO::applyVector(const double* x)
{
  if(!x)
    return;
  params.foot.x = sixDigits(x[0]);
  params.foot.y = sixDigits(x[1]);
  params.footDistMax = sixDigits(x[2]);
  params.dist = sixDigits(x[3]);
  params.distAngleStart = sixDigits(x[4]);
  params.distAngleFactor = sixDigits(x[5]);
  params.approachSpeed = sixDigits(x[6]);
  // A kick that does not wait never starts waiting.
  if(params.waitBeforeKick != 0.0)
    params.waitBeforeKick = sixDigits(x[7]);
  if(noWaitBeforeKick)
    params.waitBeforeKick = 0.0;
  // The angle is not among the optimised values: each vector starts from the nominal angle, and
  // evaluateKick() puts the measured one in its place.
  params.angle = nominalAngles[kickType];
}

void SkillKickPSO::createOptimiser()
{
  lastImprovement = 0;
  // The two limits start crossed over, so their difference is negative and evaluateKick() keeps
  // asking for maxKicks until real results have replaced them.
  maxFitness = -100.0;
  generation = 0;
  evaluations = 0;
  minFitness = 100.0;
  wallStart = getCurrentTimeMs();
  simStart = getFrameInfo()->time;
  const double start[numOfParameters] = {params.foot.x,          params.foot.y,          params.footDistMax,
                                         params.dist,            params.distAngleStart,  params.distAngleFactor,
                                         params.approachSpeed,   params.waitBeforeKick};
  double steps[numOfParameters];
  for(int i = 0; i < numOfParameters; ++i)
    steps[i] = stepShare * (upperBounds[i] - lowerBounds[i]);
  if(config.getBool("useClopt", false))
  {
    char name[96];
    std::snprintf(name, sizeof(name), "SkillKickPSO_robotType%d_kick%d", robotType(), kickType);
    auto client = std::make_unique<ClientOpt>();
    client->init("CMAES", numOfParameters, steps, name, start);
    optimiser = std::move(client);
  }
  else
  {
    auto cmaes = std::make_unique<CmaesWrapper>();
    cmaes->init(numOfParameters, populationSize, start, steps);
    optimiser = std::move(cmaes);
  }
}

void SkillKickPSO::loadParams()
{
  Config file(SkillKickParameters::configName(robotType()));
  SkillKickParameters stored;
  stored.load(file);
  const auto entry = stored.kicks.find(kickNumber());
  // A kick without a stored entry starts from the default KickParameters.
  params = entry != stored.kicks.end() ? entry->second : KickParameters();
  params.angle = nominalAngles[kickType];
  SkillKickParameters::printParameterLine("[SkillKickPSO] loadParams", params);
}

// Loads the file first and replaces two entries, so that the other kicks in it survive. The second
// entry is the same kick for the other foot, with the angle and the sideways foot offset negated:
// type 1 is stored as kick 4, its mirror as kick 5.
void SkillKickPSO::saveParams()
{
  SkillKickParameters::printParameterLine("[SkillKickPSO] saveParams  ", params);
  log << "saving..." << std::endl;
  Config file(SkillKickParameters::configName(robotType()));
  SkillKickParameters stored;
  stored.load(file);
  stored.kicks[kickNumber()] = params;
  KickParameters mirror = params;
  mirror.kickWithLeft = !params.kickWithLeft;
  mirror.angle = -params.angle;
  mirror.foot.y = -params.foot.y;
  stored.kicks[kickNumber() + 1] = mirror;
  stored.save(file);
}

void SkillKickPSO::update(SkillRequest& request)
{
  const int now = getFrameInfo()->timeMs;
  if(trialState == 2)
  {
    // Getting up takes precedence over the kick, so the skill is not requested while the helper
    // handles a fall.
    if(!behaviorHelper.standUpIfFallen(*getFallState(), request))
    {
      request.skill = kickType == 4 ? SkillRequest::kick4 : kickType == 5 ? SkillRequest::kick5 : SkillRequest::kick3;
      request.kickTarget = Pose2D(0.0, kickTargetX, 0.0);
      request.angleTolerance = angleToleranceDeg * pi / 180.0;
    }
  }
  else if(trialState == 4)
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::WALK;
    request.motionRequest.walkRequest = Pose2D();
  }
  else
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::STAND;
  }

  if(trialState == 0 && monitorConnection && now - initTime > placementDelay &&
     now - lastPlacement > placementInterval)
  {
    Pose2D pose = startPose;
    Vector3<> position, velocity;
    monitorConnection->moveOwnAgent(pose);
    monitorConnection->setBall(position, velocity);
    if(getGamestate()->playmodeInt == beforeKickOff)
    {
      monitorConnection->dropBall();
      lastPlacement = now - 800; // the drop starts play: check again 200 ms later
    }
    else
      lastPlacement = now;
  }
}

void SkillKickPSO::update(BeamRequest& beamRequest) { beamRequest.active = false; }

void SkillKickPSO::update(SkillKickParameters& skillKickParameters)
{
  // Only the kick under test is published, so the skill has no other kick to choose from this
  // table.
  skillKickParameters.kicks.clear();
  skillKickParameters.kicks[kickNumber()] = params;
}

MAKE_MODULE(SkillKickPSO)
