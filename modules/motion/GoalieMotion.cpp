#include "modules/motion/GoalieMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "math/Common.h"
#include "modules/motion/ArmJointConversion.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/simulation/representations/JointId.h"
#include "tools/QuenmarIK/QuenmarIK.h"
#include "framework/Logging.h"

namespace
{
constexpr int leftKnee = lKneePitch;
constexpr int rightKnee = rKneePitch;
constexpr int firstLegJoint = lHipYawPitch; // head and arms come before it
constexpr double holdProgress = 0.99; // the held pose stays 1 % short of the hold key frame
constexpr float upperBodyHardness = 0.3f;
constexpr float fullHardness = 1.f;
constexpr int leftArm = lShoulderPitch; // first joint of the left arm
constexpr int joystickHandAxis = 3;   // moves the reaching hand forward and back
// The feet are placed relative to the centre of mass of the posture they
// produce, found by repeating the inverse kinematics from the last result.
constexpr int legPasses = 5;
constexpr double maxOverrunMs = 1e9;

Pose3D foot(double x, double y, double z)
{
  return Pose3D(x, y, z);
}
} // namespace

void GoalieMotion::init()
{
  setUpModel();

  // Head and arms during GOALIE_MOTION (rad): arms down, the left one turned
  // out and bent, ready to reach sideways.
  JointValues arms;
  const float armAngles[10] = {0.f, 0.f, -1.87f, 0.5437963f, -1.8707963f, -0.6f,
                               -1.57f, -0.1437963f, 1.8707963f, 0.f};
  for(int i = 0; i < 10; ++i)
    arms[i].angle = armAngles[i];
  armJoints[MotionId::GOALIE_MOTION] = arms;

  // Poses for the simulated robot's legs (220 mm from hip to ankle, the centre
  // of mass only 2.5 cm above the hips), so that the dive reaches the ground
  // within about 1 s of its start, and to the right:
  // - key frame 0, faded in by the selector, lifts the right foot 4 cm and
  //   moves the centre of mass toward the right, so that the weight is on the
  //   left foot alone and the body starts to tip over its inner edge;
  // - key frame 1 draws the right leg up (8 cm) and moves the centre of mass
  //   7 cm beyond the left foot's inner edge while the body rolls right: with
  //   nothing under it on the right, the robot tips over the left foot's edge
  //   at once instead of first balancing on it. A right leg spread out
  //   sideways would catch the body on its foot, and a deeply bent left knee
  //   let it sag forward or back first;
  // - key frames 2 and 3 keep that pose on the ground with the hips stretched
  //   a little (the feet back): the held pose lies on the right side, the
  //   head following the ball. Bent hips keep the robot on its side for
  //   another second or so, and hips stretched further put the feet out of
  //   the legs' reach there;
  // - key frames 4 to 6 return to a symmetric stance as before.
  // Once the robot is down, the fall reaction asks for a stand-up, and the
  // special-action player starts it at once, unseen behind this motion. The
  // motion must therefore be over within 0.4 s of landing (key frames 2 to 6
  // take 0.35 s when the pose is not held): the stand-up then takes the body
  // early in its run, and the one from the back that follows, once the robot
  // has rolled onto its back, plays from its start and lifts the goalie
  // about 2.7 s after it landed. With the on-ground key frames 0.5 and 2.5 s
  // long, the run that lifted the robot was the one after the unseen run,
  // 5.2 s after landing (one more run later in about a third of the dives).
  std::vector<GoalieKeyFrame>& dive = keyFrames[MotionId::GOALIE_MOTION];
  const Pose3D diveLeft = foot(-0.01, 0.11, -0.22);
  const Pose3D diveRight = foot(-0.01, 0.01, -0.14);
  const double diveRoll = -0.15 * pi;
  const double lyingPitch = 0.15;
  dive.emplace_back(foot(-0.01, 0.09, -0.22), foot(-0.01, -0.01, -0.18), 500, true, true);
  dive.emplace_back(diveLeft, diveRight, 500, true, true, diveRoll);
  dive.emplace_back(diveLeft, diveRight, 100, true, true, diveRoll, lyingPitch);
  dive.emplace_back(diveLeft, diveRight, 100, false, true, diveRoll, lyingPitch);
  dive.emplace_back(foot(-0.03, 0.0, -0.18), foot(-0.03, -0.1, -0.14), 50, true, true, -pi / 8.0, 0.25);
  dive.emplace_back(foot(-0.03, 0.0, -0.18), foot(-0.03, -0.1, -0.18), 50, true, true, -pi / 8.0, 0.35);
  dive.emplace_back(foot(-0.02, 0.05, -0.22), foot(-0.02, -0.05, -0.22), 50, true, true, 0.0, 0.1);
  holdKeyFrame[MotionId::GOALIE_MOTION] = 3;
}

bool GoalieMotion::setUpModel()
{
  // A copy of the FKModel from another process carries no body tree to share.
  const FKModel* fkModel = getFKModel();
  if(!robotModel.root && fkModel && fkModel->root)
    robotModel.setupLike(*fkModel);
  return robotModel.root != nullptr;
}

const JointValues& GoalieMotion::lastCommand()
{
  // Without a joint request in this process, before a copy of it has arrived,
  // or in the very first cycle (its provider runs after this module), the
  // measured posture is the best guess of the last command.
  const JointRequest* request = getJointRequest();
  if(request && request->updateCounter.load(std::memory_order_relaxed) > 0)
    return request->joints;
  return getJointData()->joints;
}

int GoalieMotion::requestedMotion()
{
  const MotionRequest* request = getMotionRequest();
  int requested = request ? request->motion : MotionId::DEAD;
  if(getDebugRequest("goalieLF"))
    requested = MotionId::GOALIE_MOTION;
  return requested;
}

void GoalieMotion::startMotion(int motion, int now)
{
  currentKeyFrames = &keyFrames[motion];
  targetJoints = armJoints[motion];
  keyFrameIndex = 0;
  startKeyFrame(0);
  keyFrameStart = now;
  running = true;
  runningMotion = motion;
  lastGoodJoints = startJoints;
}

double GoalieMotion::keyFrameProgress(int requested, int now, bool& holding)
{
  // Time as an unsigned difference: a start stamp ahead of now counts as long past.
  double progress = static_cast<std::uint32_t>(now - keyFrameStart) / static_cast<double>(keyFrameDuration);

  const auto holdEntry = holdKeyFrame.find(runningMotion);
  const int holdIndex = holdEntry == holdKeyFrame.end() ? 0 : holdEntry->second;
  holding = false;
  if(keyFrameIndex == holdIndex && progress >= 1.0 && requested == runningMotion)
  {
    progress = holdProgress;
    keyFrameStart = now - static_cast<int>(keyFrameDuration * holdProgress);
    holding = true;
  }
  return progress;
}

double GoalieMotion::nextKeyFrameOnceReached(double progress, int now, GoalieMotionOutput& output)
{
  if(progress >= 1.0)
  {
    ++keyFrameIndex;
    if(keyFrameIndex < static_cast<int>(currentKeyFrames->size()))
    {
      const int previousDuration = keyFrameDuration;
      startKeyFrame(keyFrameIndex);
      // The overrun is carried into the new key frame. A clock that went back
      // makes the unsigned difference huge; the bound keeps the stamp an int.
      const double overrun = std::min((progress - 1.0) * previousDuration, maxOverrunMs);
      keyFrameStart = now - static_cast<int>(overrun);
      progress = static_cast<double>(static_cast<std::uint32_t>(now - keyFrameStart) /
                                     static_cast<std::uint32_t>(keyFrameDuration));
    }
    else
    {
      running = false;
      output.finished = true;
      progress = 1.0;
    }
  }
  // Never extrapolate beyond the key frames.
  return std::max(0.0, std::min(progress, 1.0));
}

void GoalieMotion::setHardness(JointValues& joints) const
{
  const GoalieKeyFrame& current =
    (*currentKeyFrames)[std::min<std::size_t>(static_cast<std::size_t>(keyFrameIndex), currentKeyFrames->size() - 1)];
  for(int i = headYaw; i < firstLegJoint; ++i)
    joints[i].hardness = upperBodyHardness;
  for(int i = firstLegJoint; i < numOfJoints; ++i)
    joints[i].hardness = fullHardness;
  joints[leftKnee].hardness = current.leftKneeHard ? fullHardness : 0.f;
  joints[rightKnee].hardness = current.rightKneeHard ? fullHardness : 0.f;
}

void GoalieMotion::update(GoalieMotionOutput& output)
{
  const int requested = requestedMotion();

  output.finished = false;
  const FrameInfo* frameInfo = getFrameInfo();
  const bool ready = frameInfo && getRobotDimensions() && getFKModel() && setUpModel();
  if(!ready || (!running && keyFrames.find(requested) == keyFrames.end()))
  {
    // Copies from another process that have not arrived yet stop the motion.
    running = running && ready;
    output.active = false;
    return;
  }

  const int now = frameInfo->timeMs;
  output.active = true;
  if(!running)
    startMotion(requested, now);

  bool holding;
  double progress = keyFrameProgress(requested, now, holding);
  logging::info("state %d  progress %lf\n", keyFrameIndex, progress);
  progress = nextKeyFrameOnceReached(progress, now, output);

  FootPoses feet;
  feet.left = FootPoseIK::interpolateFootPose(startFootPoses.left, targetFootPoses.left, progress);
  feet.right = FootPoseIK::interpolateFootPose(startFootPoses.right, targetFootPoses.right, progress);
  output.joints = JointValues::interpolate(startJoints, targetJoints, progress);

  if(!FootPoseIK::calcLegJoints(feet.left, feet.right, getFKModel()->centerOfMass, robotModel, output.joints,
                                *getRobotDimensions(), getJointCalibration(), legPasses))
  {
    logging::info("Feet poses not reachable!\n");
    // Hold the last posture that could be reached; a motion that is still
    // requested starts again from key frame 0 next cycle.
    output.joints = lastGoodJoints;
    running = false;
    return;
  }

  setHardness(output.joints);
  if(holding)
    hold(output.joints);
  lastGoodJoints = output.joints;
}

void GoalieMotion::startKeyFrame(int index)
{
  if(index == 0)
  {
    // The motion starts from the posture last commanded.
    const JointValues& command = lastCommand();
    robotModel.update(command);
    FootPoseIK::getFootPoses(robotModel, startFootPoses.left, startFootPoses.right);
    startJoints = command;
  }
  else
  {
    startFootPoses = targetFootPoses;
    startJoints = targetJoints;
  }

  const GoalieKeyFrame& keyFrame = (*currentKeyFrames)[static_cast<std::size_t>(index)];
  const RotationMatrix tilt = RotationMatrix::fromRollPitchYaw(keyFrame.bodyRoll, keyFrame.bodyPitch, 0.0);
  targetFootPoses.left = Pose3D(tilt * keyFrame.leftFoot.rotation, tilt * keyFrame.leftFoot.translation);
  targetFootPoses.right = Pose3D(tilt * keyFrame.rightFoot.rotation, tilt * keyFrame.rightFoot.translation);
  keyFrameDuration = keyFrame.durationMs;
}

void GoalieMotion::hold(JointValues& joints)
{
  const TorsoPose* torsoPose = getTorsoPose();
  const BallPos* ballPos = getBallPos();
  if(!torsoPose || !ballPos)
    return;

  // Ground coordinates into torso coordinates.
  const Pose3D groundToTorso = static_cast<const Pose3D&>(*torsoPose).inverse();
  const Vector3<> ball = groundToTorso * Vector3<>(ballPos->relativePos.x, ballPos->relativePos.y, 0.0);
  joints[0].angle = static_cast<float>(std::atan2(ball.y, ball.x));
  joints[1].angle = static_cast<float>(std::atan2(ball.z, ball.x));

  const JointCalibration* calibration = getJointCalibration();
  const RobotDimensions& dimensions = *getRobotDimensions();
  if(runningMotion != MotionId::GOALIE_MOTION || !calibration)
    return;

  // The left hand reaches for a point beside the robot, 13 cm above the
  // ground, on the ball's side; the joystick moves it forward and back.
  const JoystickData* joystick = getJoystickData();
  const double forward = joystick ? 0.2 * joystick->axes[joystickHandAxis] : 0.0;
  const Vector3<> target(forward, std::max(0.25, std::min(ballPos->relativePos.y, 0.45)), 0.13);
  Vector3<> hand = (groundToTorso * target) * 1000.0 - dimensions.armOffset;

  // Slightly inside full reach, so that the elbow circle does not degenerate.
  const float maxArmReach = (dimensions.upperArmLength + dimensions.lowerArmLength) * 0.9999f;
  if(hand.squareAbs() >= static_cast<double>(maxArmReach) * maxArmReach)
    hand.normalize(maxArmReach);

  Vector3<> elbow;
  if(!QuenmarIK::calcElbowPosForHandPos(hand, Vector3<>(1.0, 0.0, 0.0), elbow, dimensions,
                                           ArmJointConversion::shoulderMinimum(*calibration, leftArm)))
  {
    logging::info("arm IK not reachable\n");
    return;
  }
  JointValues arm;
  QuenmarIK::calcJointsForElbowPos(elbow, hand, arm, leftArm, dimensions);
  ArmJointConversion::toBody(arm, leftArm, calibration);
  for(int i = leftArm; i < leftArm + 4; ++i)
    joints[i].angle = arm[i].angle;
}

MAKE_MODULE(GoalieMotion)
