#include "modules/motion/SaveTurn.h"

#include <cstdio>
#include <cstdlib>

#include "framework/DebugRegistry.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/representations/MotionId.h"

namespace
{
// Rotation requests (rad/s) within this band are no turn. It is the float
// value 0.01, compared in double precision.
constexpr double turnThreshold = static_cast<double>(0.01f);
// One stand sequence in this many starts leans the body back instead.
constexpr int leanOdds = 15;
// Passes of the leg inverse kinematics: each solves for the centre of mass
// of the posture the pass before found.
constexpr int ikPasses = 5;

TurnKeyframe keyframe(int duration, const Vector3<>& left, double leftYaw, const Vector3<>& right, double rightYaw,
                      double angleX, double angleY)
{
  TurnKeyframe k;
  k.leftFoot = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., leftYaw), left);
  k.rightFoot = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., rightYaw), right);
  k.angleX = angleX;
  k.angleY = angleY;
  k.duration = duration;
  return k;
}
} // namespace

void SaveTurn::init()
{
  // Every sequence starts from the posture last commanded; without the
  // joint request in this process there is nothing to start from.
  if(!getJointRequest())
  {
    logging::info("SaveTurn requires JointRequest in its process (every turn starts from the last joint request)\n");
    stopRequested = true;
  }
  const FKModel* fkModel = getFKModel();
  if(fkModel && fkModel->root)
    turnModel.setupLike(*fkModel);

  const float headAndArms[10] = {0.f, 0.f, -1.57f, 0.14379632f, -1.5707964f, 0.13f, -1.57f, -0.14379632f, 1.5707964f, -0.13f};
  for(int i = 0; i < 10; ++i)
    targetJoints[i].angle = headAndArms[i];
  buildSequences();
  saveturnEntry = registerDebugModify("saveturn");
}

void SaveTurn::buildSequences()
{
  using V = Vector3<>;
  const V left(-0.01, 0.05, -0.22), right(-0.01, -0.05, -0.22);
  standSequence = {keyframe(1000, left, 0., right, 0., 0., 0.), keyframe(1000, left, 0., right, 0., 0., 0.)};
  leanSequence = {keyframe(3000, V(-0.018, 0.05, -0.22), 0., V(-0.018, -0.05, -0.22), 0., 0., -0.05),
                  keyframe(1500, left, 0., right, 0., 0., 0.)};

  // Clockwise: the weight 4 cm over the left foot, the right foot lifted 2 cm
  // while both twist by 0.3 rad, the weight over the right foot, the left foot
  // lifted while they untwist, back to the middle.
  const V overLeftL(-0.01, 0.01, -0.22), overLeftR(-0.01, -0.09, -0.22);
  const V overRightL(-0.01, 0.09, -0.22), overRightR(-0.01, -0.01, -0.22);
  rightTurnSequence = {
      keyframe(800, overLeftL, 0., overLeftR, 0., -0.05, 0.),
      keyframe(200, overLeftL, 0., overLeftR, 0., -0.05, 0.),
      keyframe(700, overLeftL, 0.15, V(-0.01, -0.09, -0.20), -0.15, -0.05, 0.),
      keyframe(700, overLeftL, 0.3, overLeftR, -0.3, 0., 0.),
      keyframe(1600, overRightL, 0.3, overRightR, -0.3, 0.05, 0.),
      keyframe(200, overRightL, 0.3, overRightR, -0.3, 0.05, 0.),
      keyframe(700, V(-0.01, 0.09, -0.20), 0.15, overRightR, -0.15, 0.05, 0.),
      keyframe(700, overRightL, 0., overRightR, 0., 0.05, 0.),
      keyframe(800, left, 0., right, 0., 0.05, 0.),
      keyframe(800, left, 0., right, 0., 0., 0.)};

  leftTurnSequence.clear();
  for(const TurnKeyframe& k : rightTurnSequence)
  {
    TurnKeyframe m = k;
    m.leftFoot = mirror(k.rightFoot);
    m.rightFoot = mirror(k.leftFoot);
    m.angleX = -k.angleX;
    leftTurnSequence.push_back(m);
  }
}

Pose3D SaveTurn::mirror(const Pose3D& foot)
{
  return Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., -foot.rotation.getZAngle()),
                Vector3<>(foot.translation.x, -foot.translation.y, foot.translation.z));
}

void SaveTurn::update(WalkingEngineOutput& output)
{
  const MotionRequest& request = *getMotionRequest();
  const std::uint32_t now = static_cast<std::uint32_t>(getFrameInfo()->timeMs);
  const bool walk = request.motion == MotionId::WALK;
  const bool left = walk && request.walkRequest.rotation > turnThreshold;
  const bool right = walk && request.walkRequest.rotation < -turnThreshold;
  if(!turning && request.motion != MotionId::STAND && !left && !right)
  {
    output.active = false;
    return;
  }
  if(!turning && !startSequence(left, right, now))
  {
    output.active = false; // nothing commanded or no body model to start from yet
    return;
  }
  output.active = true;
  play(advanceTime(now), output);
}

bool SaveTurn::startSequence(bool left, bool right, std::uint32_t now)
{
  const JointRequest* request = getJointRequest();
  const FKModel* fkModel = getFKModel();
  if(!turnModel.root && fkModel && fkModel->root)
    turnModel.setupLike(*fkModel);
  // Before motion control has written a joint request there is no commanded
  // posture: its defaults (straight legs, arms up) are out of the feet's reach.
  if(!request || request->updateCounter.load(std::memory_order_relaxed) == 0 || !turnModel.root ||
     !getRobotDimensions())
    return false;

  saveturn = 0;
  if(saveturnEntry)
    applyDebugModify(*saveturnEntry, saveturn);
  if(saveturn == 1 || left)
    currentSequence = &leftTurnSequence;
  else if(saveturn == 2 || right)
    currentSequence = &rightTurnSequence;
  else
    currentSequence = std::rand() % leanOdds == 0 ? &leanSequence : &standSequence;

  turnModel.update(request->joints);
  FootPoseIK::getFootPoses(turnModel, startLeft, startRight);
  startJoints = request->joints;
  lastGoodJoints = startJoints;
  keyframeIndex = 0;
  startKeyframe(0);
  keyframeStart = now;
  turning = true;
  return true;
}

void SaveTurn::startKeyframe(int index)
{
  if(index > 0)
  {
    startLeft = targetLeft;
    startRight = targetRight;
    startJoints = targetJoints;
  }
  const TurnKeyframe& k = (*currentSequence)[static_cast<std::size_t>(index)];
  const RotationMatrix tilt = RotationMatrix::fromRollPitchYaw(k.angleX, k.angleY, 0.);
  targetLeft = Pose3D(tilt * k.leftFoot.rotation, tilt * k.leftFoot.translation);
  targetRight = Pose3D(tilt * k.rightFoot.rotation, tilt * k.rightFoot.translation);
  keyframeDuration = k.duration;
}

double SaveTurn::advanceTime(std::uint32_t now)
{
  double t = static_cast<double>(now - keyframeStart) / keyframeDuration;
  if(t < 1.)
    return t;
  const int finishedDuration = keyframeDuration;
  ++keyframeIndex;
  if(keyframeIndex < static_cast<int>(currentSequence->size()))
  {
    startKeyframe(keyframeIndex);
    // The time the cycle overshot the key pose belongs to the next one. In
    // whole milliseconds: (t - 1) * duration in floating point can fall just
    // short of the overshoot and lose a millisecond to truncation.
    keyframeStart += static_cast<std::uint32_t>(finishedDuration);
    t = static_cast<double>(now - keyframeStart) / keyframeDuration;
    return t < 1. ? t : 1.; // a gap longer than a whole key pose holds its end
  }
  turning = false;
  return 1.;
}

void SaveTurn::play(double t, WalkingEngineOutput& output)
{
  const Pose3D left = FootPoseIK::interpolateFootPose(startLeft, targetLeft, t);
  const Pose3D right = FootPoseIK::interpolateFootPose(startRight, targetRight, t);
  output.joints = JointValues::interpolate(startJoints, targetJoints, t);
  const bool reached = FootPoseIK::calcLegJoints(left, right, getFKModel()->centerOfMass, turnModel, output.joints,
                                                 *getRobotDimensions(), getJointCalibration(), ikPasses);
  if(!FootPoseIK::finishPosture(reached, output.joints, lastGoodJoints))
    turning = false;
}

MAKE_MODULE(SaveTurn)
