/*
 * Plays one special action, read from a seed file, in repeated simulator trials and reduces them
 * to a mean cost, lower being better. init() classifies the motion by the seed's file name, loads
 * the values and sets up the optimiser; update(GeneratedSpecialAction&) hands the motion over
 * once. execute() then advances six trial states and collects tilt, ball and time figures, while
 * the other update methods turn the same trialState into placements and motion requests. After
 * reps trials endMeasurement() logs the result and requests the program's stop.
 */
#include "modules/motionlearn/SpecialActionOpt.h"

#include "framework/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "math/Common.h"
#include "tools/monitor/MonitorConnection.h"
#include "tools/paramopt/ClientOpt.h"
#include "tools/paramopt/CmaesWrapper.h"

namespace
{
constexpr int idleMessages = 300;        // server messages before the experiment starts
constexpr int generatedAction = 15;      // special-action number of the generated motion
constexpr int kickRightAction = 3;       // KICK_RIGHT is played as special action 3
constexpr int placementDelay = 5000;     // ms after init before the first monitor placement
constexpr int placementInterval = 1000;  // ms
constexpr int placeTime = 1000;          // ms standing at the placement
constexpr int observeTime = 2000;        // ms after the motion
constexpr int pauseTime = 500;           // ms
constexpr double standingHeight = 0.3;   // m torso height of a standing robot
constexpr double fallTilt = pi / 6.0;    // rad: a trial ending more tilted counts as a fall
constexpr double ballRest = 0.001;       // m per cycle
constexpr double kickRobotDistance = 1.0; // m from the ball when kicking through the skill
constexpr double durationStep = 10.0;    // ms, initial step size of a keyframe duration
constexpr double angleStep = 1.0;        // degree, initial step size of a joint angle
constexpr double offsetStep = 0.02;      // m, initial step size of a ball offset
constexpr int numOfBallOffsets = 2;      // x and y of the ball, learnt for a kick
constexpr double startX = -3.0;          // m, field x of the robot's placement

// A keyframe is a run of valuesPerKeyframe numbers: the joint angles first and the duration last.
// Step sizes and rounding depend on this split.
bool isDuration(int i) { return i % SpecialActionOpt::valuesPerKeyframe == SpecialActionOpt::valuesPerKeyframe - 1; }
} // namespace

SpecialActionOpt::SpecialActionOpt()
{
  upErrorFactor = config.bindDouble("upErrorFactor", 1.0);
  // The cost is minimised, so negative weights reward: at -30 per metre, an 8 m shot lowers the
  // cost by 240.
  weightKickHeight = config.bindDouble("weightKickHeight", -120.0);
  weightKickDistance = config.bindDouble("weightKickDistance", -30.0);
  weightKickAngleStdv = config.bindDouble("weightKickAngleStdv", 50.0);
  weightTime = config.bindDouble("weightTime", 0.08);
}

SpecialActionOpt::~SpecialActionOpt() = default;

int SpecialActionOpt::robotType() const { return getSimsparkInfo() ? getSimsparkInfo()->robotType : 0; }

// Looks for "kick" first, so a name that holds both words counts as a kick. The search is
// case-sensitive, and a name with neither word gives other.
SpecialActionOpt::Motion SpecialActionOpt::motionOf(const std::string& name)
{
  if(name.find("kick") != std::string::npos)
    return kick;
  return name.find("front") != std::string::npos ? front : other;
}

// Collects the numbers of a whitespace-separated file, up to maxValues. It returns false only if
// the file cannot be opened; a file without numbers returns true with an empty list, which
// loadSeed() reports separately.
bool SpecialActionOpt::readSeed(const std::string& path, std::vector<double>& values)
{
  values.clear();
  FILE* file = std::fopen(Controller::filePath(path).c_str(), "r");
  if(!file)
    return false;
  char line[1024]; // lines are read in pieces of at most 1023 characters
  while(values.size() < std::size_t(maxValues) && std::fgets(line, sizeof(line), file))
  {
    for(char* token = std::strtok(line, " \t\r\n"); token && values.size() < std::size_t(maxValues);
        token = std::strtok(nullptr, " \t\r\n"))
    {
      // A token starting with # ends the rest of the piece just read, so comments may follow
      // values on a line.
      if(token[0] == '#')
        break;
      char* end = nullptr;
      const double value = std::strtod(token, &end);
      if(end == token)
      {
        logging::info("SpecialActionOpt: \"%s\": \"%s\" is not a number, skipped\n", path.c_str(), token);
        continue;
      }
      values.push_back(value);
    }
  }
  std::fclose(file);
  return true;
}

// Setting finished makes execute() return early from then on, so no trial runs while the program
// is stopping.
void SpecialActionOpt::fail(const std::string& message)
{
  logging::info("%s\n", message.c_str());
  finished = true;
  stopWithStatus(1);
}

void SpecialActionOpt::init()
{
  const int now = getFrameInfo()->timeMs;
  trialState = 0;
  placement = Pose2D(0.0, startX, 0.0);
  placementNow = placement;
  useMonitorCommands = config.getBool("useMonitorCommands", false);
  initTime = lastPlacement = now;
  const std::string seedName = config.getString("seedfile", "");
  motion = motionOf(seedName);
  useSkillKick = false;
  if(motion == kick)
  {
    // A kick needs the ball put in place, which the beam request cannot do, so the monitor is used
    // whatever the setting says.
    useMonitorCommands = true;
    useSkillKick = config.getBool("useSkillKick", true);
  }
  if(!loadSeed(seedName))
    return;

  // Every parameter starts at the seed; a kick also learns the ball offset
  // (two values after the seed's).
  std::vector<double> start(n + numOfBallOffsets, 0.0), steps(n + numOfBallOffsets, offsetStep);
  for(int i = 0; i < n; ++i)
  {
    start[i] = seed[i];
    steps[i] = isDuration(i) ? durationStep : angleStep;
  }
  // start and steps have room for the ball offsets in any case; d tells the optimiser how many
  // entries count. For other motions the two extra entries stay out of the search.
  const int d = motion == kick ? n + numOfBallOffsets : n;
  const bool useClopt = config.getBool("useClopt", false);
  createOptimiser(useClopt, d, start, steps);
  candidate = start;
  generate = true;
  bestCost = 0.0;
  // Counting starts at -1, so the measurement of the seed itself becomes evaluation 0.
  evaluations = -1;
  cost = upSum = 0.0;
  motionDuration = 0;
  trials = 0;
  // At least one trial is forced because the mean cost is divided by the number of trials.
  reps = std::max(1, config.getInt("reps", 5));
  ballPosNoise = config.getDouble("ballPosNoise", 0.02);
  resultFile = config.getString("resultfile", "actionopt.act");
  appendRunHeader(seedName, d, useClopt);
}

bool SpecialActionOpt::loadSeed(const std::string& seedName)
{
  const bool readable = readSeed(seedName, seed);
  n = int(seed.size());
  logging::info("Parameters = %d\n", n);
  if(!readable)
  {
    fail("SpecialActionOpt: cannot open seed file \"" + seedName + "\" (config/SpecialActionOpt.cfg, key seedfile)");
    return false;
  }
  if(n == 0)
  {
    fail("SpecialActionOpt: seed file \"" + seedName + "\" holds no values");
    return false;
  }
  return true;
}

void SpecialActionOpt::createOptimiser(bool useClopt, int d, std::vector<double>& start, std::vector<double>& steps)
{
  if(useClopt)
  {
    char name[128];
    std::snprintf(name, sizeof(name), "SpecialActionOpt_motion%d_robotType%d_SkillKick%d", int(motion), robotType(),
                  useSkillKick ? 1 : 0);
    auto client = std::make_unique<ClientOpt>();
    client->init("CMAES", d, steps.data(), name, start.data());
    optimiser = std::move(client);
  }
  else
  {
    auto cmaes = std::make_unique<CmaesWrapper>();
    cmaes->init(d, config.getInt("cmaesPopulationSize", 30), start.data(), steps.data());
    optimiser = std::move(cmaes);
  }
}

void SpecialActionOpt::appendRunHeader(const std::string& seedName, int d, bool useClopt)
{
  char logName[64];
  std::snprintf(logName, sizeof(logName), "actionopt_%d_type%d.log", int(motion), robotType());
  if(FILE* log = std::fopen(Controller::filePath(logName).c_str(), "a"))
  {
    std::fprintf(log,
                 "=== output %s, seed %s, nParams %d, robot type %d, motion %d, useSkillKick %d, reps %d, useClopt %d, "
                 "ball noise %lf\n",
                 resultFile.c_str(), seedName.c_str(), d, robotType(), int(motion), useSkillKick ? 1 : 0, reps,
                 useClopt ? 1 : 0, ballPosNoise);
    std::fclose(log);
  }
  else
    logging::info("SpecialActionOpt: cannot append to \"%s\"\n", logName);
}

// States: 0 placing, 1 waiting or falling over, 2 starting the motion, 3 motion running, 4
// observing, 5 pause, then 0 again. stateTime is still the entry time of the current state here,
// since execute() moves it only afterwards.
void SpecialActionOpt::advanceState(int now)
{
  const Groundtruth& truth = *getGroundtruth();
  const SpecialActionsOutput* actions =
      getSpecialActionsOutput();
  bool advance = false;
  switch(trialState)
  {
  case 0:
    advance = truth.height > standingHeight &&
              (truth.myself.translation - placementNow.translation).abs() < 0.1 && now - stateTime >= placeTime;
    break;
  case 1:
    // After the first second each cycle has a chance of one in ten, so the kick starts about ten
    // cycles later on average and at varying points of the walk.
    if(motion == kick)
      advance = now - stateTime >= placeTime && std::rand() % 10 == 0; // a random wait after the first second
    else
      advance = getFallState()->orientation ==
                (motion == front ? FallOrientation::fallenForwards : FallOrientation::fallenBackwards);
    break;
  case 2:
    advance = actions && actions->active && actions->executedSpecialAction == generatedAction;
    break;
  case 3:
    advance = !(actions && actions->active);
    break;
  case 4:
    // A kick is also observed until the ball moves less than 1 mm per cycle, so that endTrial()
    // measures the full distance.
    advance = now - stateTime >= observeTime && (motion != kick || (truth.ball - lastBall).abs() < ballRest);
    break;
  case 5:
    advance = now - stateTime >= pauseTime;
    break;
  }
  if(advance)
    trialState = (trialState + 1) % 6;
  // A robot that is no longer upright before its kick is placed again, and the trial is not
  // counted. The test follows the advance, so it also covers the cycle in which state 2 is
  // entered.
  if(motion == kick && trialState == 2 && getFallState()->orientation != FallOrientation::upright)
    trialState = 0;
}

void SpecialActionOpt::execute()
{
  if(finished || getSimsparkInfo()->messageCounter < idleMessages)
    return;
  const int now = getFrameInfo()->timeMs;
  const Groundtruth& truth = *getGroundtruth();
  // A return to the state before kick-off discards the sums of all trials so far and starts the
  // measurement again.
  if(useMonitorCommands && getGamestate()->playmodeInt == beforeKickOff)
  {
    trialState = 0;
    cost = upSum = distSum = heightSum = travelSum = angleSum = 0.0;
    trials = 0;
    stateTime = now;
  }
  const int previous = trialState;
  advanceState(now);
  // Stored after advanceState(), which needs the ball position of the previous cycle to see
  // whether it has stopped.
  lastBall = truth.ball;
  if(trialState == 2)
    maxBallHeight = ballTravel = 0.0;
  // ballTravel keeps the distance at which the ball was highest, not the final one.
  if((trialState == 3 || trialState == 4) && truth.ball3D.z > maxBallHeight)
  {
    maxBallHeight = truth.ball3D.z;
    ballTravel = (truth.ball - ballPlacement).abs();
  }
  if(trialState == 4 && now - stateTime < observeTime)
  {
    const double length = truth.uprightVec.abs();
    // Angle between the torso's up vector and the vertical: 0 when upright, pi / 2 when z is 0.
    // The clamp keeps rounding from pushing the quotient outside the range of acos, and a zero
    // vector counts as no tilt. The angles are summed over cycles, so getting upright sooner costs
    // less.
    const double e = length > 0.0 ? std::acos(std::clamp(truth.uprightVec.z / length, -1.0, 1.0)) : 0.0;
    cost += upErrorFactor * e;
    upSum += upErrorFactor * e;
  }
  // stateTime still marks the start of state 3 here; it may be moved only after this difference is
  // taken.
  if(previous == 3 && trialState == 4)
    motionDuration = now - stateTime;
  if(previous == 4 && trialState == 5)
    endTrial();
  if(trialState != previous)
    stateTime = now;
}

void SpecialActionOpt::endTrial()
{
  const Groundtruth& truth = *getGroundtruth();
  const double length = truth.uprightVec.abs();
  const double tilt = length > 0.0 ? std::acos(std::clamp(truth.uprightVec.z / length, -1.0, 1.0)) : 0.0;
  logging::info("angle  %lf\n", tilt * 180.0 / pi);
  // Falls are counted for the report and do not enter the cost.
  if(tilt > fallTilt)
    ++falls;
  if(motion == kick)
  {
    const Vector2<> shot = truth.ball - ballPlacement;
    const double dist = shot.abs();
    const double dir = std::atan2(shot.y, shot.x);
    // Height counts up to 1 m. With the default weights, a kick rising 0.5 m and going 6 m in 1500
    // ms adds -60 - 180 + 120 = -120 to the cost, apart from tilt and direction.
    cost += weightKickHeight * std::min(maxBallHeight, 1.0) + weightKickDistance * dist;
    if(useSkillKick)
      cost += weightKickAngleStdv * std::fabs(dir);
    distSum += dist;
    angleSum += std::fabs(dir);
    heightSum += maxBallHeight;
    travelSum += ballTravel;
  }
  cost += weightTime * motionDuration;
  if(++trials >= reps)
    endMeasurement();
}

void SpecialActionOpt::endMeasurement()
{
  // The cost was summed over all trials, so it becomes a mean here, comparable between runs with
  // different reps.
  cost /= trials;
  if(cost < bestCost && generation != 0)
    bestCost = optimiser->getBestFitness();
  generation = optimiser->getGeneration();
  if(evaluations == 0 || (evaluations > 0 && cost < bestCost))
    bestCost = cost;
  ++evaluations;
  logging::info("%s iter %d eval %d  minError %7.2lf   error %7.2lf (t %4d up %4.1lf  d %4.2lf a %4.2lf z %4.2lf zd "
              "%4.2lf) falls %d\n",
              resultFile.c_str(), generation, evaluations, bestCost, cost, motionDuration, upSum / trials,
              distSum / trials, angleSum / trials, heightSum / trials, travelSum / trials, falls);
  // One measurement per program run: end in order so that logs and files are written.
  finished = true;
  stopRequested = true;
}

// Works out where robot and ball belong in the current trial. It runs on each beam update, so its
// results must not build on those of the previous call.
void SpecialActionOpt::computePlacement()
{
  if(useSkillKick)
  {
    const auto& kicks = getSkillKickParameters()->kicks;
    const auto entry = kicks.find(MotionId::KICK_RIGHT);
    if(entry == kicks.end() && !missingKickReported)
    {
      logging::info("SpecialActionOpt: no kick %d in SkillKickParameters, placing for angle 0\n", MotionId::KICK_RIGHT);
      missingKickReported = true;
    }
    const double a = entry != kicks.end() ? entry->second.angle : 0.0;
    const int k = trials;
    // The 15 start poses lie on a half circle of 1 m around a ball at (-5, 0): five positions with
    // three headings each. With a = 0, trial 7 gives i = 2, theta = 0 and heading 0, so the robot
    // stands at (-6, 0).
    const int i = (k % 15) / 3;
    const double theta = i * pi_4 - pi_2 - a;
    ballPlacement = Vector2<>(-5.0, 0.0);
    placement = Pose2D((k % 3) * pi_4 - pi_4 - a, -5.0 - kickRobotDistance * std::cos(theta),
                       -kickRobotDistance * std::sin(theta));
  }
  else
  {
    // The noise is drawn while placing only, so that the ball is measured from where it was put.
    if(trialState == 0)
    {
      // The draw runs from -500 to 499, so a noise setting of 0.02 shifts the ball by -0.02 to
      // just under 0.02 m.
      ballNoise.x = ((std::rand() % 1000) - 500) / 500.0 * ballPosNoise;
      ballNoise.y = ((std::rand() % 1000) - 500) / 500.0 * ballPosNoise;
    }
    const double offsetX = candidate.size() > std::size_t(n) ? candidate[n] : 0.0;
    const double offsetY = candidate.size() > std::size_t(n + 1) ? candidate[n + 1] : 0.0;
    // Without the skill the robot does not walk up to the ball, so it lies where the foot passes:
    // 0.19 m ahead and 0.07 m to the right, plus noise and learnt offset. From the start at x = -3
    // that is (-2.81, -0.07).
    ballPlacement = Vector2<>(placement.translation.x + 0.19 + ballNoise.x + offsetX,
                              placement.translation.y - 0.07 + ballNoise.y + offsetY);
  }
  const double lane = 2.0 * getPlayerInfo()->unum - 2.0; // m, one lane per player
  placementNow = placement;
  // The lane is added to placementNow and not to placement, which is kept between calls and would
  // otherwise drift further each time. Player 1 gets 0 m, player 3 gets 4 m.
  placementNow.translation.y += lane;
  ballPlacement.y += lane;
}

void SpecialActionOpt::update(BeamRequest& beamRequest)
{
  const int now = getFrameInfo()->timeMs;
  bool active = trialState == 0;
  // During state 1 the robot is put back only if it has moved more than 0.5 m from its place,
  // since small shifts belong to walking or falling.
  if(trialState == 1)
    active = (getGroundtruth()->myself.translation - placementNow.translation).abs() > 0.5;
  computePlacement();
  if(!useMonitorCommands)
  {
    beamRequest.active = active;
    beamRequest.pose = placementNow;
    return;
  }
  if(active && monitorConnection && now - initTime > placementDelay && now - lastPlacement > placementInterval)
  {
    Pose2D pose = placementNow;
    monitorConnection->moveOwnAgent(pose);
    if(motion == kick)
    {
      Vector3<> position(ballPlacement.x, ballPlacement.y, 0.0), velocity;
      monitorConnection->setBall(position, velocity);
      if(getGamestate()->playmodeInt == beforeKickOff)
        monitorConnection->dropBall();
    }
    lastPlacement = now;
  }
}

void SpecialActionOpt::update(SkillRequest& request)
{
  request.skill = SkillRequest::none;
  MotionRequest& m = request.motionRequest;
  switch(trialState)
  {
  case 1:
    m.motion = MotionId::WALK;
    // The tiny forward value keeps a kicker stepping almost on the spot; the huge ones are meant
    // to topple the robot, and state 1 ends once it lies as needed.
    m.walkRequest = Pose2D(0.0, motion == kick ? 0.0001 : motion == front ? -10000.0 : 10000.0, 0.0);
    break;
  case 2:
    if(useSkillKick)
    {
      request.skill = SkillRequest::kick4;
      request.kickMotion = MotionId::KICK_RIGHT;
      request.kickTarget = Pose2D(0.0, 20.0, 0.0);
      request.kickMoveToOverride = false;
      request.angleTolerance = 5.0 * pi / 180.0;
    }
    else
    {
      m.motion = MotionId::SPECIAL_ACTION;
      m.specialActionRequest = generatedAction;
    }
    break;
  case 3:
  case 4:
    // If the robot lies on the ground while a stand-up motion is observed, the helper's request is
    // kept instead of the walk.
    if(trialState == 4 && motion != kick && behaviorHelper.standUpIfFallen(*getFallState(), request))
      break;
    m.motion = MotionId::WALK;
    // The walk after the motion differs from trial to trial, so the end pose is tested under
    // several loads: with reps = 5 the forward values are -1000, -600, -200, 200 and 600.
    m.walkRequest = Pose2D(0.0, (2.0 * trials / std::max(reps, 1) - 1.0) * 1000.0, 0.0);
    break;
  default:
    m.motion = MotionId::STAND;
  }
}

void SpecialActionOpt::update(GeneratedSpecialAction& action)
{
  // The motion is handed over once per init(), and the new time stamp goes with it.
  if(!generate)
    return;
  generate = false;
  action.timeStamp = getFrameInfo()->timeMs;
  action.values.clear();
  for(int i = 0; i < n; ++i)
  {
    // Durations become whole milliseconds and not less than 0: 119.7 gives 119 and -3 gives 0.
    if(isDuration(i))
      action.values.push_back(float(std::max(0, int(seed[i]))));
    else
    {
      char text[64];
      std::snprintf(text, sizeof(text), "%f", seed[i]); // six decimals, as the special-action files hold them
      action.values.push_back(std::strtof(text, nullptr));
    }
  }
  if(useSkillKick)
    action.kind = kickRightAction;
}

MAKE_MODULE(SpecialActionOpt)
