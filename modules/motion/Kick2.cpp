#include "modules/motion/Kick2.h"

#include <cstdint>
#include <cstdio>

#include "framework/DebugRegistry.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/representations/MotionId.h"
#include "framework/Logging.h"

namespace
{
constexpr int left = 0;
constexpr int right = 1;
constexpr int passes = 5; // centre-of-mass refinements of the inverse kinematics per cycle

Pose3D foot(double x, double y, double z, double roll = 0., double pitch = 0.)
{
  return Pose3D(RotationMatrix::fromRollPitchYaw(roll, pitch, 0.), Vector3<>(x, y, z));
}

// The same foot pose on the other side of the body's x-z plane.
Pose3D mirror(const Pose3D& pose)
{
  Pose3D mirrored = pose;
  mirrored.translation.y = -mirrored.translation.y;
  for(int c = 0; c < 3; ++c)
    if(c == 1)
    {
      mirrored.rotation.c[c].x = -mirrored.rotation.c[c].x;
      mirrored.rotation.c[c].z = -mirrored.rotation.c[c].z;
    }
    else
      mirrored.rotation.c[c].y = -mirrored.rotation.c[c].y;
  return mirrored;
}

JointValues headAndArms(const float (&angles)[10])
{
  JointValues joints;
  for(int i = 0; i < 10; ++i)
    joints[i].angle = angles[i];
  return joints;
}
} // namespace

void Kick2::init()
{
  const FKModel* fkModel = getFKModel();
  if(fkModel && fkModel->root)
    robotModel.setupLike(*fkModel);

  // Kick 3, right foot: shift the body over the left foot and lean (0, 1),
  // lift the right foot, draw it back and pitch it (2), lower it under the
  // centre of mass (3), swing it 5 cm forward with a level sole (4) and hold
  // (5), back to the shifted stance (6), then upright and symmetric (7, 8).
  // 2960 ms in all.
  const std::vector<KickKeyFrame> kick3 = {
    {foot(-0.01, 0.02, -0.22), foot(-0.01, -0.08, -0.22), 200, -0.12},
    {foot(-0.01, 0., -0.22), foot(-0.01, -0.1, -0.22), 500, -0.12},
    {foot(-0.01, 0., -0.22, 0.05), foot(-0.04, -0.1, -0.14, 0., 0.5), 800, -0.12},
    {foot(-0.01, 0., -0.22, 0.03), foot(0., -0.1, -0.18, 0., 0.5), 50, -0.12},
    {foot(-0.01, 0., -0.22, 0.03), foot(0.05, -0.1, -0.18), 10, -0.12},
    {foot(-0.01, 0., -0.22, 0.03), foot(0.05, -0.1, -0.18), 300, -0.12},
    {foot(-0.01, 0.02, -0.22, 0.03), foot(-0.01, -0.08, -0.22), 300, -0.12},
    {foot(-0.01, 0.05, -0.22), foot(-0.01, -0.05, -0.22), 500, 0.},
    {foot(-0.01, 0.05, -0.22), foot(-0.01, -0.05, -0.22), 300, 0.}};
  // Kick 2, left foot: the mirror image, the feet exchanged.
  std::vector<KickKeyFrame> kick2;
  for(const KickKeyFrame& k : kick3)
    kick2.emplace_back(mirror(k.rightFoot), mirror(k.leftFoot), k.durationMs, -k.bodyRoll);

  // Head and arms as in the stand pose, with the kicking side's shoulder
  // (second joint) 0.2 rad further out.
  armJoints[MotionId::KICK_3] =
    headAndArms({0.f, 0.f, -1.57f, 0.14379632f, -1.5707964f, 0.13f, -1.57f, -0.3437963f, 1.5707964f, -0.13f});
  std::vector<KickKeyFrame>& frames3 = keyFrames[MotionId::KICK_3];
  frames3.insert(frames3.end(), kick3.begin(), kick3.end());
  armJoints[MotionId::KICK_2] =
    headAndArms({0.f, 0.f, -1.57f, 0.3437963f, -1.5707964f, 0.13f, -1.57f, -0.14379632f, 1.5707964f, -0.13f});
  std::vector<KickKeyFrame>& frames2 = keyFrames[MotionId::KICK_2];
  frames2.insert(frames2.end(), kick2.begin(), kick2.end());
}

void Kick2::update(Kick2Output& output)
{
  const MotionRequest* request = getMotionRequest();
  int id = request ? request->motion : MotionId::DEAD;
  if(getDebugRequest("kickR"))
    id = MotionId::KICK_3;
  if(getDebugRequest("kickL"))
    id = MotionId::KICK_2;

  output.finished = false;
  if(!running && (keyFrames.find(id) == keyFrames.end() || !startKick(id)))
  {
    output.active = false; // the joints keep their last values
    return;
  }
  output.active = true;

  // Differences of times as unsigned 32-bit numbers, so a clock that wraps
  // still counts forward.
  const int time = getFrameInfo()->timeMs;
  double progress = static_cast<std::uint32_t>(time - keyFrameStart) / static_cast<double>(keyFrameDuration);
  logging::info("state %d  progress %lf\n", keyFrameIndex, progress);

  // The time by which a keyframe overran counts for the next ones: a late
  // cycle passes over every keyframe that is already over.
  if(progress >= 1.0)
    for(;;)
    {
      keyFrameStart += keyFrameDuration;
      ++keyFrameIndex;
      if(keyFrameIndex >= static_cast<int>(currentKeyFrames->size()))
      {
        running = false;
        output.finished = true;
        progress = 1.0;
        break;
      }
      startKeyFrame(keyFrameIndex);
      const std::uint32_t elapsed = static_cast<std::uint32_t>(time - keyFrameStart);
      const std::uint32_t duration = static_cast<std::uint32_t>(keyFrameDuration);
      if(elapsed > duration || duration == 0)
        continue;
      progress = static_cast<double>(elapsed / duration);
      break;
    }
  progress = progress < 0. ? 0. : progress > 1. ? 1. : progress;

  const Pose3D leftFoot = interpolateFootPose(startFootPoses[left], targetFootPoses[left], progress);
  const Pose3D rightFoot = interpolateFootPose(startFootPoses[right], targetFootPoses[right], progress);
  output.joints = JointValues::interpolate(startJoints, targetJoints, progress);
  if(!FootPoseIK::finishPosture(calcLegJoints(leftFoot, rightFoot, output.joints), output.joints, lastGoodJoints))
    running = false;
}

bool Kick2::startKick(int id)
{
  const JointRequest* request = getJointRequest();
  const FKModel* fkModel = getFKModel();
  if(!robotModel.root && fkModel && fkModel->root)
    robotModel.setupLike(*fkModel);
  if(!request || !robotModel.root || !getFrameInfo() || !getRobotDimensions())
    return false; // nothing commanded to start from, or no body model to compute it

  currentKeyFrames = &keyFrames.find(id)->second;
  const auto arms = armJoints.find(id);
  targetJoints = arms != armJoints.end() ? arms->second : JointValues();
  keyFrameIndex = 0;
  startKeyFrame(0);
  keyFrameStart = getFrameInfo()->timeMs;
  lastGoodJoints = startJoints;
  running = true;
  return true;
}

void Kick2::startKeyFrame(int index)
{
  if(index == 0)
  {
    const JointValues& commanded = getJointRequest()->joints;
    robotModel.update(commanded);
    FootPoseIK::getFootPoses(robotModel, startFootPoses[left], startFootPoses[right]);
    startJoints = commanded;
  }
  else
  {
    startFootPoses[left] = targetFootPoses[left];
    startFootPoses[right] = targetFootPoses[right];
    startJoints = targetJoints; // head and arms reached their posture at the end of keyframe 0
  }
  const KickKeyFrame& k = (*currentKeyFrames)[index];
  const RotationMatrix lean = RotationMatrix::fromRollPitchYaw(k.bodyRoll, k.bodyPitch, 0.);
  targetFootPoses[left] = Pose3D(lean * k.leftFoot.rotation, lean * k.leftFoot.translation);
  targetFootPoses[right] = Pose3D(lean * k.rightFoot.rotation, lean * k.rightFoot.translation);
  keyFrameDuration = k.durationMs;
}

Pose3D Kick2::interpolateFootPose(const Pose3D& from, const Pose3D& to, double t)
{
  return FootPoseIK::interpolateFootPose(from, to, t);
}

bool Kick2::calcLegJoints(const Pose3D& leftFoot, const Pose3D& rightFoot, JointValues& joints)
{
  return FootPoseIK::calcLegJoints(leftFoot, rightFoot, getFKModel()->centerOfMass, robotModel, joints,
                                   *getRobotDimensions(), getJointCalibration(), passes);
}

MAKE_MODULE(Kick2)
