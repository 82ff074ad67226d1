#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "framework/DebugRegistry.h"
#include "math/Common.h"
#include "math/MVException.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineDebug.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/LegJointConversion.h"
#include "modules/simulation/representations/JointId.h"
#include "tools/QuenmarIK/QuenmarIK.h"
#include "framework/Logging.h"

namespace
{
// Names of the debug plots, after "module:WalkingEngine:", in the order of
// the Plot enumeration.
const char* const plotNames[] = {
  "rX", "rY", "nextSX", "nextSY", "x0X", "x0Y",
  "leftTargetX", "leftTargetY", "leftTargetZ",
  "rightTargetX", "rightTargetY", "rightTargetZ",
  "refToComX", "refToComY", "refToComZ",
  "expectedLeftToComX", "expectedLeftToComY", "expectedLeftToComZ",
  "expectedRightToComX", "expectedRightToComY", "expectedRightToComZ",
  "measuredLeftToComX", "measuredLeftToComY", "measuredLeftToComZ",
  "measuredRightToComX", "measuredRightToComY", "measuredRightToComZ",
  "errorLeftX", "errorLeftY", "errorLeftZ",
  "errorRightX", "errorRightY", "errorRightZ",
  "usedErrorX", "usedErrorY",
  "expectedQToComX", "expectedQToComY",
  "measuredQToComX", "measuredQToComY",
  "filteredQToComX", "filteredQToComY",
  "expectedFootSpanX", "measuredFootSpanX",
  "requestedMotionType",
  "upcomingOdometryOffset:X", "upcomingOdometryOffset:Y", "upcomingOdometryOffset:R"};

// The walk test starts once the walk has (all but) the whole body.
constexpr float walkTestStartRatio = 0.99f;
// mm: the run-up before the speed measurement, and the measured stretch (to
// where the robot is lifted from the ground).
constexpr double walkTestRunUpMm = 550.;
constexpr double walkTestStretchMm = 1800.;

// Walk-test speeds (x, y in mm/s, rotation in rad/s), one per test run.
constexpr int walkTestSpeedCount = 5;
const Pose2D walkTestSpeeds[walkTestSpeedCount] = {Pose2D(0., 0., 0.), Pose2D(0.5, 0., 0.), Pose2D(0., 200., 0.),
                                  Pose2D(0., 30., 0.), Pose2D(0., 0., 200.)};

// The debug requests that replace the requested walk (x, y in mm/s, rotation
// in rad/s); the last one switched on wins. Just short of half a turn, so
// that the direction of the turn stays defined.
struct WalkOverride
{
  const char* name;
  Pose2D walk;
};
const WalkOverride walkOverrides[] = {
  {"module:WalkingEngine:walk1000F", Pose2D(0., 1000., 0.)},
  {"module:WalkingEngine:walk500B", Pose2D(0., -500., 0.)},
  {"module:WalkingEngine:walk500R", Pose2D(0., 0., -500.)},
  {"module:WalkingEngine:walk500L", Pose2D(0., 0., 500.)},
  {"module:WalkingEngine:rotate180L", Pose2D(pi - 0.001, 0., 0.)},
  {"module:WalkingEngine:rotate180R", Pose2D(-(pi - 0.001), 0., 0.)}};

// The pose of the body part that `joint` moves, placed at that joint (mm, z
// raised by hipOffsetZ): the body model keeps a part's pose at the part's own
// origin, its joint pose holds where the joint sits. For the ankle rolls this
// is the foot at its ankle.
Pose3D partAtJointMm(const RobotModel& model, int joint, double hipOffsetZ)
{
  Pose3D pose(model.bodyPartPoses[joint + 1].rotation, model.jointPoses[joint].translation * 1000.);
  pose.translation.z += hipOffsetZ;
  return pose;
}

constexpr int leftAnkleRoll = 15;
constexpr int rightAnkleRoll = 21;

// The walk steps only while the motion selection gives it (all but) the whole body.
constexpr float fullWalkRatio = 0.999f;
// rad^2: the torso's squared tilt under which walking may start from standing.
constexpr float maxStartTiltSquare = 0.0001f;
// Steps longer than these (mm, rad per step) still carry the body: a walk asked to end
// steps on in place first.
constexpr double windDownStepX = 40.;
constexpr double windDownStepY = 30.;
constexpr double windDownStepRotation = 0.15;
} // namespace

QuenmarWalkingEngine::QuenmarWalkingEngine()
{
  static_assert(sizeof(plotNames) / sizeof(*plotNames) == numOfPlots, "one name per plot");
  for(int i = 0; i < numOfPlots; ++i)
    plots[i] = registerDebugModify(("module:WalkingEngine:" + std::string(plotNames[i])).c_str());
  parametersEntry = registerDebugModify("module:WalkingEngine:parameters");
  qmaccEntry = registerDebugModify("qmacc");
  instableEntry = registerDebugModify("module:WalkingEngine:instable");
  errorXEntry = registerDebugModify("module:WalkingEngine:errorX");
  requestedSpeedEntry = registerDebugModify("module:QuenmarWalkingEngine:requestedSpeed");
  currentSpeedEntry = registerDebugModify("module:QuenmarWalkingEngine:currentSpeed");
  // Registered now, so that a debug client can switch them on before the first cycle.
  getDebugRequest("module:WalkingEngine:saveParameters");
  getDebugRequest("module:WalkingEngine:testing");
  for(const WalkOverride& walkOverride : walkOverrides)
    getDebugRequest(walkOverride.name);

  planner.attach(parameters, kickPlayer, observedPendulumPlayer, stepOffset, config);
  observedPendulumPlayer.attach(parameters, planner);
  pendulumPlayer.attach(parameters, planner);
  kickPlayer.loadKicks();
}

void QuenmarWalkingEngine::init()
{
  loadParameters();
  walkMoveRamp = config.bindDouble("walkMoveRamp", 0.);
  walkLiftRamp = config.bindDouble("walkLiftRamp", 0.);
  readSwingRamps();
  activeRefX = parameters.standStandbyRefX;
  balanceStepSize = parameters.balanceStepSize;
  const FKModel* fkModel = getFKModel();
  if(fkModel && fkModel->root && !robotModel.root)
    robotModel.setupLike(*fkModel);
}

// ---------------------------------------------------------------------------
// Parameters

void QuenmarWalkingEngine::loadParameters()
{
  const std::string text = config.getString("params", "");
  if(text.empty())
  {
    logging::info("No parameters loaded. Creating new parameters.\n");
    parameters.computeConstants();
    saveParameters();
    return;
  }
  std::string copy = text;
  StringStream stream(copy);
  InStream in(stream, false);
  in.readObject(parameters);
}

void QuenmarWalkingEngine::saveParameters()
{
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  out.writeObject(parameters);
  config.setString("params", text);
  config.save();
}

void QuenmarWalkingEngine::readSwingRamps()
{
  parameters.walkMoveRamp = static_cast<float>(walkMoveRamp.get());
  parameters.walkLiftRamp = static_cast<float>(walkLiftRamp.get());
}

void QuenmarWalkingEngine::handleParameterDebugging()
{
  DebugModifyEntry& entry = *parametersEntry;
  if(entry.setMode.load(std::memory_order_relaxed) != 0 || entry.watchCount.load(std::memory_order_relaxed) > 0)
  {
    DebugLock lock;
    if(entry.setMode.load() != 0)
    {
      // Read into a copy: a record that cannot drive the engine is refused
      // whole and the running one kept. A refused permanent set is dropped,
      // so that it is reported once and not re-read every cycle.
      Parameters candidate = parameters;
      std::string text = entry.setValue;
      StringStream stream(text);
      InStream in(stream, false);
      candidate.serialize(&in, nullptr);
      if(const char* fault = candidate.findFault())
      {
        logging::info("module:WalkingEngine:parameters: record refused (%s), the previous one is kept\n", fault);
        entry.setMode = 0;
        entry.setValue.clear();
      }
      else
      {
        parameters = candidate;
        if(entry.setMode.load() == 1)
          entry.setMode = 0;
      }
    }
    if(entry.watchCount.load() > 0)
    {
      entry.value.clear();
      StringStream stream(entry.value);
      OutStream out(stream, false);
      parameters.serialize(nullptr, &out);
      ++entry.accessCount;
      if(entry.setMode.load() == 1)
        entry.setMode = 0;
    }
  }

  if(DebugRequest* request = getDebugRequest("module:WalkingEngine:saveParameters"))
  {
    saveParameters();
    request->addText("Parameters saved.");
  }
}

void QuenmarWalkingEngine::bindPlayerKeys(int unum)
{
  char key[31];
  std::snprintf(key, sizeof(key), "nao%d_walkRefX_overwrite", unum);
  walkRefXOverwrite = config.bindDouble(key, parameters.walkRefX);
  std::snprintf(key, sizeof(key), "nao%d_leftStepFactor", unum);
  leftStepFactor = config.bindDouble(key, 1.0);
  std::snprintf(key, sizeof(key), "nao%d_rightStepFactor", unum);
  rightStepFactor = config.bindDouble(key, 1.0);
  boundUnum = unum;
}

// ---------------------------------------------------------------------------
// The cycle

void QuenmarWalkingEngine::update(WalkingEngineOutput& walkingEngineOutput)
{
  const PlayerInfo& playerInfo = *getPlayerInfo();
  if(!playerInfo.isValid)
    return;

  if(playerInfo.unum != boundUnum)
    bindPlayerKeys(playerInfo.unum);
  parameters.walkRefX = static_cast<float>(walkRefXOverwrite.get());
  readSwingRamps();

  serveDebugValue(qmaccEntry, parameters.speedMaxChange.translation.x);

  updateInputs();
  handleParameterDebugging();

  // Every plot shows 0 until the step that computes it has run.
  for(DebugModifyEntry* entry : plots)
    publishDebugValue(entry, 0.);

  runWalkTest();

  const MotionSelection& motionSelection = *getMotionSelection();
  const bool active =
      motionSelection.ratios[MotionId::WALK] > 0.f || motionSelection.ratios[MotionId::STAND] > 0.f;
  if(active)
    runActiveCycleOrSkipIt(walkingEngineOutput);
  else
  {
    currentMotionType = MotionType::stand;
    if(motionSelection.ratios[MotionId::DEAD] > 0.f)
      activeRefX = parameters.standStandbyRefX;
    fillNeutralOutput(walkingEngineOutput);
  }

  applyStepFactors(walkingEngineOutput);

  serveWatchOnly(requestedSpeedEntry, walkingEngineOutput.executedWalk.speed);
  serveWatchOnly(currentSpeedEntry, walkingEngineOutput.speed);
}

void QuenmarWalkingEngine::runActiveCycleOrSkipIt(WalkingEngineOutput& output)
{
  try
  {
    runActiveCycle(output);
    matrixFaultReported = false;
  }
  catch(const MVException& exception)
  {
    // A singular matrix must not end the program: the cycle is dropped and
    // the output keeps the previous cycle's joints.
    if(!matrixFaultReported)
    {
      logging::info("QuenmarWalkingEngine: %s, cycle skipped\n", exception.getDescription());
      matrixFaultReported = true;
    }
  }
}

void QuenmarWalkingEngine::runActiveCycle(WalkingEngineOutput& output)
{
  updateBalanceStepSize();
  processRequest();
  updateObservedPendulumPlayer();
  updateMeasuredStance();
  updateExpectedStance();
  updateStanceError();
  updatePendulumPlayer();
  updateKickPlayer();
  updateTargetStance();
  updateJointAngles();
  updateOdometryOffsets();
  fillOutput(output);
}

void QuenmarWalkingEngine::update(WalkingEngineStandOutput& walkingEngineStandOutput)
{
  walkingEngineStandOutput.joints = jointRequest;
}

void QuenmarWalkingEngine::updateInputs()
{
  const double hipOffsetZ = getRobotDimensions()->hipOffsetZ;

  // Torso pose with its origin moved from the torso to the hip centre.
  const TorsoPose& torsoPose = *getTorsoPose();
  torsoPoseMm.pose = Pose3D(torsoPose.rotation, torsoPose.translation * 1000.);
  torsoPoseMm.valid = torsoPose.valid;
  torsoPoseMm.offset = Pose3D(torsoPose.torsoOffset.rotation, torsoPose.torsoOffset.translation * 1000.);
  torsoPoseMm.pose.translation += torsoPoseMm.pose.rotation * Vector3<>(0., 0., -hipOffsetZ);

  // A model received from elsewhere may come without its poses.
  const FKModel& fkModel = *getFKModel();
  if(!fkModel.bodyPartPoses || !fkModel.jointPoses || fkModel.numJoints != RobotModel::numJointIds)
    return;
  bodyPartPosesMm[0] = fkModel.bodyPartPoses[0];
  bodyPartPosesMm[0].translation *= 1000.;
  bodyPartPosesMm[0].translation.z += hipOffsetZ;
  for(int joint = 0; joint < RobotModel::numJointIds; ++joint)
    bodyPartPosesMm[joint + 1] = partAtJointMm(fkModel, joint, hipOffsetZ);
  centerOfMassMm = fkModel.centerOfMass * 1000.;
  centerOfMassMm.z += hipOffsetZ;
}

void QuenmarWalkingEngine::updateBalanceStepSize()
{
  const Vector2<>& pedantic = parameters.balanceStepSizeWhenPedantic;
  const Vector2<>& target =
      getMotionRequest()->complexWalkRequest.pedantic ? pedantic : parameters.balanceStepSize;
  for(int axis = 0; axis < 2; ++axis)
  {
    // The step is limited by the distance from the pedantic value, so the
    // size creeps away from it and snaps back towards it.
    const double limit = std::abs(balanceStepSize[axis] - pedantic[axis]) * parameters.balanceStepSizeInterpolation;
    balanceStepSize[axis] += std::max(-limit, std::min(limit, target[axis] - balanceStepSize[axis]));
  }
}

// ---------------------------------------------------------------------------
// The request

void QuenmarWalkingEngine::processRequest()
{
  const MotionRequest& motionRequest = *getMotionRequest();
  const Pose2D requestedWalk = walkOfRequest(motionRequest);

  bool instable = stance.isInstable(); // a client may set the flag
  serveDebugValue(instableEntry, instable);
  stance.setInstable(instable);

  const bool windingDown = isWindingDown(motionRequest);
  const MotionType requestedMotionType = motionTypeOfRequest(motionRequest, windingDown);
  reportUnusableKick(motionRequest.complexWalkRequest.kickType);
  plot(plotRequestedMotionType, static_cast<double>(requestedMotionType));
  const bool windDown = windingDown && requestedMotionType == MotionType::stepping;
  feedPlanner(requestedMotionType, windDown ? Pose2D() : requestedWalk, windDown);
}

Pose2D QuenmarWalkingEngine::walkOfRequest(const MotionRequest& motionRequest)
{
  const WalkRequest& walkRequest = motionRequest.complexWalkRequest;
  Pose2D requestedWalk = planner.currentRequest().walk;
  if(motionRequest.motion == MotionId::WALK)
  {
    if(walkRequest.mode == WalkRequest::targetMode)
    {
      // A zero target keeps the last one.
      const Pose2D& target = walkRequest.target;
      if(target.rotation != 0. || target.translation.x != 0. || target.translation.y != 0.)
        requestedWalk = target;
    }
    else
      requestedWalk = walkRequest.speed;
  }

  for(const WalkOverride& walkOverride : walkOverrides)
    if(DebugRequest* request = getDebugRequest(walkOverride.name))
    {
      requestedWalk = walkOverride.walk;
      request->mode = 1;
    }
  return requestedWalk;
}

QuenmarWalkingEngine::MotionType QuenmarWalkingEngine::motionTypeOfRequest(const MotionRequest& motionRequest,
                                                                          bool windingDown) const
{
  const TorsoAngles& torsoAngles = *getTorsoAngles();
  if(!torsoAngles.calibrated || !getGroundContactState()->contact ||
     getMotionSelection()->ratios[MotionId::WALK] <= fullWalkRatio || stance.isInstable() ||
     (motionRequest.motion != MotionId::WALK && !windingDown))
    return MotionType::stand;

  // From standing, walking starts only with the torso upright.
  if(currentMotionType == MotionType::stand &&
     (parameters.standBodyRotation * torsoPoseMm.pose.rotation).getRotationVector().squareAbs() >= maxStartTiltSquare)
    return MotionType::stand;

  // A kick that is played standing asks for the one-leg stand: on the
  // right leg for the odd (left-foot) kicks.
  const int kick = requestedKickType();
  if(kick != 0 && kickPlayer.isStandingKick(kick))
    return kick % 2 == 1 ? MotionType::standRight : MotionType::standLeft;
  return MotionType::stepping;
}

void QuenmarWalkingEngine::reportUnusableKick(int kickType)
{
  // A kick type that selects no playable description is no kick; said once
  // per run of such requests.
  if(kickType != 0 && requestedKickType() == 0)
  {
    if(kickType != reportedKickType)
    {
      logging::info("QuenmarWalkingEngine: kick type %d selects no kick description, no kick\n", kickType);
      reportedKickType = kickType;
    }
  }
  else
    reportedKickType = 0;
}

// Asked for another motion while the steps are still long: stopping at once froze the
// stance while the body still moved, and a robot asked to stand straight out of full
// speed rocked back and fell about 1.5 s later. The walk steps on in place until its
// steps have come down, and stands then.
bool QuenmarWalkingEngine::isWindingDown(const MotionRequest& motionRequest) const
{
  if(motionRequest.motion == MotionId::WALK || currentMotionType != MotionType::stepping)
    return false;
  const auto isLong = [](const PendulumParameters::StepSize& s) {
    return std::abs(s.translation.x) > windDownStepX || std::abs(s.translation.y) > windDownStepY ||
           std::abs(s.rotation) > windDownStepRotation;
  };
  return isLong(pendulumPlayer.s) || isLong(pendulumPlayer.next.s);
}

void QuenmarWalkingEngine::feedPlanner(MotionType requestedMotionType, const Pose2D& requestedWalk, bool windDown)
{
  QuenmarStepPlanner::Request request;
  request.motionType = requestedMotionType;
  request.walk = requestedWalk;
  request.walkRequest = getMotionRequest()->complexWalkRequest;
  if(windDown)
  {
    request.walkRequest.mode = WalkRequest::speedMode;
    request.walkRequest.speed = Pose2D();
    request.walkRequest.kickType = WalkRequest::noKick;
  }
  request.balanceStepSize = balanceStepSize;
  planner.setRequest(request);
  planner.setInstable(stance.isInstable());
}

int QuenmarWalkingEngine::requestedKickType() const
{
  return kickPlayer.usableKickType(getMotionRequest()->complexWalkRequest.kickType);
}

void QuenmarWalkingEngine::getStandStance(LegStance& stance) const
{
  getStandStance(currentMotionType, activeRefX, parameters, stance);
}

void QuenmarWalkingEngine::getStandStance(MotionType currentMotionType, float activeRefX, const Parameters& parameters,
                                          LegStance& stance)
{
  WALKING_ENGINE_ASSERT(currentMotionType == MotionType::standLeft || currentMotionType == MotionType::standRight ||
                        currentMotionType == MotionType::stand);
  const Vector3<>& standCom = parameters.standComPosition;
  const Vector3<>& kickCom = parameters.kickComPosition;
  stance.leftFootPose = Pose3D(0., standCom.y, 0.);
  stance.rightFootPose = Pose3D(0., -standCom.y, 0.);
  switch(currentMotionType)
  {
    case MotionType::standLeft:
      stance.leftComPosition = Vector3<>(activeRefX + kickCom.x, standCom.y - kickCom.y, kickCom.z);
      break;
    case MotionType::standRight:
      stance.leftComPosition = Vector3<>(activeRefX + kickCom.x, -(standCom.y - kickCom.y), kickCom.z);
      break;
    default:
      stance.leftComPosition = Vector3<>(activeRefX + standCom.x, 0., standCom.z);
      break;
  }
  stance.rightComPosition = stance.leftComPosition;
}

// ---------------------------------------------------------------------------
// The output

void QuenmarWalkingEngine::fillOutput(WalkingEngineOutput& output)
{
  const PendulumPlayer& observed = observedPendulumPlayer;
  if(observed.active)
  {
    // Speed over the current and the next step.
    const float duration = 2.f * (observed.te - observed.next.tb);
    float x = static_cast<float>(observed.s.translation.x + observed.next.s.translation.x);
    float y = static_cast<float>(observed.s.translation.y + observed.next.s.translation.y);
    float rotation = observed.s.rotation + observed.next.s.rotation;
    if(duration != 0.f)
    {
      x /= duration;
      y /= duration;
      rotation /= duration;
    }
    output.speed = Pose2D(rotation, x, y);
  }
  else
    output.speed = Pose2D();

  output.odometryOffset = walkOdometry.offset();
  output.upcomingOdometryOffset = walkOdometry.upcomingOffset();
  output.upcomingOdometryOffsetValid = walkOdometry.isUpcomingOffsetValid();

  output.standing = output.isLeavingPossible = currentMotionType == MotionType::stand;

  if(currentMotionType == MotionType::stepping)
    output.positionInWalkCycle = (observed.t - observed.tb) / (observed.te - observed.tb) * 0.5f +
                                 (observed.supportLeg == SupportLeg::left ? 0.5f : 0.f);
  else
    output.positionInWalkCycle = 0.f;

  output.reservedValue = 0.f;

  // The kick actually played replaces the requested one.
  output.executedWalk = getMotionRequest()->complexWalkRequest;
  output.executedWalk.kickType = kickPlayer.isKickRunning() ? kickPlayer.kickType : int(WalkRequest::noKick);

  output.joints = jointRequest;
  output.active = true;
  toBodyConvention(output.joints, 0, 22);
  // A stance beyond a joint's stop (the swing of a fast in-walk kick, an arm
  // swinging with the longest steps) is asked for at the stop: the motor
  // cannot go further, and a target past it only keeps the joint's controller
  // pushing against the stop.
  const JointCalibration& calibration = *getJointCalibration();
  for(int i = lShoulderPitch; i < numOfJoints; ++i)
    output.joints[i].angle = std::max(calibration.joints[i].minAngle,
                                      std::min(calibration.joints[i].maxAngle, output.joints[i].angle));
}

void QuenmarWalkingEngine::fillNeutralOutput(WalkingEngineOutput& output)
{
  output.speed = Pose2D();
  output.odometryOffset = Pose2D();
  output.upcomingOdometryOffset = Pose2D();
  output.standing = false;
  output.upcomingOdometryOffsetValid = true;
  output.isLeavingPossible = true;
  output.positionInWalkCycle = 0.f;
  output.reservedValue = 0.f;
  output.executedWalk = WalkRequest();
  // The joints of the last active cycle stay, but they are not this cycle's:
  // readers that pick the support foot by the walk (torso pose) must not
  // trust them.
  output.active = false;
}

void QuenmarWalkingEngine::toBodyConvention(JointValues& joints, int first, int last) const
{
  const JointCalibration& calibration = *getJointCalibration();
  for(int i = first; i < std::min(last, LegJointConversion::firstLegJoint); ++i)
    joints[i].angle = static_cast<float>(joints[i].angle * static_cast<double>(calibration.joints[i].factor) * jointSigns[i]);
  if(last > LegJointConversion::firstLegJoint)
    LegJointConversion::toBody(joints, &calibration);
}

void QuenmarWalkingEngine::updateOdometryOffsets()
{
  walkOdometry.update({observedPendulumPlayer, pendulumPlayer, stepOffset, torsoPoseMm.pose, torsoPoseMm.offset},
                      parameters);
  const Pose2D& upcoming = walkOdometry.upcomingOffset();
  plot(plotUpcomingOdometryOffsetX, upcoming.translation.x);
  plot(plotUpcomingOdometryOffsetY, upcoming.translation.y);
  plot(plotUpcomingOdometryOffsetR, upcoming.rotation);
  planner.followRobot(walkOdometry.offset());
}

// ---------------------------------------------------------------------------
// Step-length factors

void QuenmarWalkingEngine::applyStepFactors(WalkingEngineOutput& output)
{
  const double left = leftStepFactor.get();
  const double right = rightStepFactor.get();
  if(!((left < 1. || right < 1.) && output.active))
    return;
  advanceStepFactorTransition(output.standing);
  if(!(stepFactorTransition < 1.))
    return;
  shortenSteps(left, right, output);
}

void QuenmarWalkingEngine::advanceStepFactorTransition(bool standing)
{
  if(!transitionChangePerSecond.isBound())
  {
    transitionChangePerSecond = config.bindDouble("transitionChangePerSecond", 0.1);
    transitionDelayInSeconds = config.bindDouble("transitionDelayInSeconds", 2.);
  }
  const double cycleTime = getFrameInfo()->cycleTime;
  const double change = transitionChangePerSecond.get() * cycleTime;
  const double delay = transitionDelayInSeconds.get();
  // While standing the blend is held `delay` seconds above 1, so the factors
  // start to act that long after the robot started walking.
  if(standing)
    stepFactorTransition = delay * change / cycleTime + 1.;
  else
    stepFactorTransition -= change;
}

void QuenmarWalkingEngine::shortenSteps(double left, double right, WalkingEngineOutput& output)
{
  const FKModel& fkModel = *getFKModel();
  if(!stepFactorModelReady)
  {
    if(!fkModel.root)
      return;
    stepFactorModel.setupLike(fkModel);
    stepFactorModelReady = true;
  }
  stepFactorModel.update(output.joints);

  // Feet in metres relative to the torso; each foot's forward distance from the
  // centre of mass shrinks by its factor.
  const double hipOffsetZ = getRobotDimensions()->hipOffsetZ;
  Pose3D leftFoot = partAtJointMm(stepFactorModel, leftAnkleRoll, 0.);
  Pose3D rightFoot = partAtJointMm(stepFactorModel, rightAnkleRoll, 0.);
  const double comX = stepFactorModel.centerOfMass.x * 1000.;
  leftFoot.translation.x = (leftFoot.translation.x - comX) * std::min(std::max(stepFactorTransition, left), 1.) + comX;
  rightFoot.translation.x = (rightFoot.translation.x - comX) * std::min(std::max(stepFactorTransition, right), 1.) + comX;
  for(Pose3D* foot : {&leftFoot, &rightFoot})
  {
    // Into the frame of the leg inverse kinematics: origin at the hip centre.
    foot->translation.x -= LegJointConversion::hipCentreX;
    foot->translation.z += hipOffsetZ;
  }
  if(QuenmarIK::calcJointsForFootPoses(leftFoot, rightFoot, output.joints, *getRobotDimensions(), 0.5f) != 0)
    log << "modified foot position NOT reachable!" << std::endl;
  toBodyConvention(output.joints, LegJointConversion::firstLegJoint, 22);
}

// ---------------------------------------------------------------------------
// Walk test

void QuenmarWalkingEngine::runWalkTest()
{
  if(!getDebugRequest("module:WalkingEngine:testing"))
    return;

  const Pose2D& speed = walkTestSpeeds[walkTestIndex];
  const double height = parameters.standComPosition.z;
  if(getGroundContactState()->contact)
    driveWalkTest(speed, height);
  else if(walkTestRunning)
    reportWalkTest(speed, height);
}

void QuenmarWalkingEngine::driveWalkTest(const Pose2D& speed, double height)
{
  const Odometry* odometry = getOdometry();
  const Pose2D odometryPose = odometry ? odometry->pose : Pose2D();
  if(!walkTestRunning && getMotionSelection()->ratios[MotionId::WALK] > walkTestStartRatio)
  {
    walkTestRunning = true;
    speedMeasurementStart = 0;
    walkTestStartOdometry = odometryPose;
    logging::info("testing: Started walk test with x=%g, y=%g, r=%g, h=%g\n", speed.translation.x,
                speed.translation.y, speed.rotation, height);
  }
  if(walkTestRunning)
  {
    // The test drives the robot itself through the request.
    MotionRequest& motionRequest = const_cast<MotionRequest&>(*getMotionRequest());
    motionRequest.complexWalkRequest.mode = WalkRequest::speedMode;
    motionRequest.complexWalkRequest.speed = speed;
    // Odometry is in metres.
    if(speedMeasurementStart == 0 &&
       (odometryPose - walkTestStartOdometry).translation.abs() * 1000. >= walkTestRunUpMm)
    {
      speedMeasurementStart = getFrameInfo()->timeMs;
      logging::info("testing: Started speed measurement\n");
    }
  }
}

void QuenmarWalkingEngine::reportWalkTest(const Pose2D& speed, double height)
{
  const float avgError = testErrorLengths.average();
  const float stdDev = std::sqrt(testErrorSquares.average());
  const float current = testJointSums.average();
  std::string measured;
  if(speedMeasurementStart != 0)
  {
    const double measuredSpeed = walkTestStretchMm / ((getFrameInfo()->timeMs - speedMeasurementStart) * 0.001); // mm/s
    logging::info("testing: Stopped speed measurement\n");
    char text[64];
    std::snprintf(text, sizeof(text), ": speed=%g", measuredSpeed);
    measured = text;
  }
  logging::info("testing: Results for walking with x=%g, y=%g, r=%g, h=%g%s, avgError=%g, stdDev=%g, current=%g\n",
              speed.translation.x, speed.translation.y, speed.rotation, height, measured.c_str(), avgError, stdDev,
              current);
  walkTestRunning = false;
  walkTestIndex = (walkTestIndex + 1) % walkTestSpeedCount;
  logging::info("mv -60 0 400 0 0\n");
}

MAKE_MODULE(QuenmarWalkingEngine)
