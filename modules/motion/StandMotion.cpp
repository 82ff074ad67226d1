#include "modules/motion/StandMotion.h"

#include <algorithm>
#include <cmath>

#include "math/Vector2.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/representations/SpecialActionId.h"

namespace
{
constexpr int left = 0;
constexpr int right = 1;

// The feet count as still below this speed (m/s). The speed divides by a
// fixed 0.01 s, whatever the cycle time.
constexpr double maxFootSpeed = 0.1;
constexpr double speedDivisor = 0.01;
// The centre of mass must lie this close (m) to the line between the feet.
constexpr double maxBalanceDistance = 0.03;
// Largest roll or pitch (rad) of a foot that counts as flat.
constexpr double maxFootTilt = 0.2;
constexpr double filterGain = 0.1;

// Where a foot is treated as standing: 3 cm ahead of the ankle, the middle of
// the sole (which reaches 5 cm behind and 11 cm in front of the ankle).
constexpr double footPointX = 0.03;
} // namespace

void StandMotion::init()
{
  // A model received from another program carries no body tree; the motion
  // then waits for one (see start).
  const FKModel* fkModel = getFKModel();
  if(fkModel && fkModel->root)
    robotModel.setupLike(*fkModel);

  // Both feet 3 cm behind the centre of mass, 10 cm apart, flat and parallel.
  targetFootPoses[left] = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., 0.), Vector3<>(-0.03, 0.05, -0.21281));
  targetFootPoses[right] = Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., 0.), Vector3<>(-0.03, -0.05, -0.21281));
  targetJoints = JointValues();
  const float headAndArms[10] = {0.f, 0.f, -1.57f, 0.14379632f, -1.5707964f, 0.13f, -1.57f, -0.14379632f, 1.5707964f, -0.13f};
  for(int i = 0; i < 10; ++i)
    targetJoints[i].angle = headAndArms[i];

  progressStep = config.getDouble("progressStep", 0.002);
}

void StandMotion::update(StandMotionOutput& output)
{
  output.active = true;
  if(!getFKModel() || !getTorsoPose() || !getJointData() || !getRobotDimensions())
  {
    idle(output); // a transferred input has not arrived yet
    return;
  }
  const bool stable = isStable();

  // A robot that lies on the ground again needs the stand-up, not the stand
  // motion: the selector hands the body to a running stand motion even while
  // the stand-up plays, so one left running would keep the robot lying until
  // its slow interpolation ends.
  if(isLying())
  {
    idle(output);
    return;
  }

  if(!running)
  {
    const SpecialActionsOutput* specialActions = getSpecialActionsOutput();
    const bool standingUp = specialActions && specialActions->active &&
                            (specialActions->executedSpecialAction == SpecialActionId::STAND_UP_FRONT ||
                             specialActions->executedSpecialAction == SpecialActionId::STAND_UP_BACK);
    if(!stable || !standingUp || !start())
    {
      idle(output);
      return;
    }
  }
  play(output);
}

bool StandMotion::isLying() const
{
  const FallState* fallState = getFallState();
  if(!fallState)
    return false;
  switch(fallState->orientation)
  {
    case FallOrientation::fallenBackwards:
    case FallOrientation::fallenForwards:
    case FallOrientation::fallenSideways:
      return true;
    default:
      return false;
  }
}

bool StandMotion::isStable()
{
  const RotationMatrix& r = getTorsoPose()->rotation;
  const Vector3<>& com = getFKModel()->centerOfMass;
  comGroundPose.translation += (r * -com - comGroundPose.translation) * filterGain;
  comGroundPose.rotation += (r - comGroundPose.rotation) * filterGain; // entry by entry, not re-orthonormalised

  const Pose3D feet[2] = {comGroundPose * FootPoseIK::getAnklePose(*getFKModel(), true),
                          comGroundPose * FootPoseIK::getAnklePose(*getFKModel(), false)};

  bool still = true;
  for(int foot : {left, right})
  {
    const Vector3<> speed = (feet[foot].translation - lastFootPositions[foot]) / speedDivisor;
    lastFootPositions[foot] = feet[foot].translation;
    still = still && speed.abs() <= maxFootSpeed;
  }

  // Closest point of the segment between the two foot points to the centre of mass, in the ground plane.
  const Vector3<> pl3 = feet[left] * Vector3<>(footPointX, 0., 0.);
  const Vector3<> pr3 = feet[right] * Vector3<>(footPointX, 0., 0.);
  const Vector2<> pl(pl3.x, pl3.y);
  const Vector2<> pr(pr3.x, pr3.y);
  Vector2<> d = pr - pl;
  const double n = d.abs();
  if(n != 0.)
    d /= n;
  double s = (-pl) * d;
  s = std::min(s, n);
  s = std::max(s, 0.);
  const Vector2<> closest = pl + d * s;
  const bool balanced = closest.abs() <= maxBalanceDistance;

  bool flat = true;
  for(const Pose3D& foot : feet)
    flat = flat && std::abs(foot.rotation.getXAngle()) <= maxFootTilt && std::abs(foot.rotation.getYAngle()) <= maxFootTilt;

  return still && balanced && flat;
}

bool StandMotion::start()
{
  const JointRequest* request = getJointRequest();
  if(!robotModel.root && getFKModel()->root)
    robotModel.setupLike(*getFKModel());
  if(!request || !robotModel.root)
    return false; // nothing commanded to start from, or no body model to compute it

  const RotationMatrix& r = getTorsoPose()->rotation;
  comGroundPose = Pose3D(r, r * -getFKModel()->centerOfMass);

  robotModel.update(request->joints);
  FootPoseIK::getFootPoses(robotModel, startFootPoses[left], startFootPoses[right]);
  startJoints = request->joints;
  lastGoodJoints = startJoints;
  running = true;
  progress = 0.01;
  return true;
}

void StandMotion::play(StandMotionOutput& output)
{
  const Pose3D leftFoot = interpolateFootPose(startFootPoses[left], targetFootPoses[left], progress);
  const Pose3D rightFoot = interpolateFootPose(startFootPoses[right], targetFootPoses[right], progress);
  output.joints = JointValues::interpolate(startJoints, targetJoints, progress);
  if(FootPoseIK::finishPosture(calcLegJoints(leftFoot, rightFoot, output.joints), output.joints, lastGoodJoints))
    output.active = running;
  else
  {
    running = false;
    output.active = false;
  }

  progress += progressStep;
  if(progress > 1.0)
  {
    progress = 1.0;
    running = false;
    output.finished = true;
  }
  else
    output.finished = !running;
}

void StandMotion::idle(StandMotionOutput& output)
{
  running = false;
  output.finished = true;
  output.active = false;
  const JointData* measured = getJointData();
  for(int i = 0; i < 22; ++i)
  {
    if(measured)
      output.joints[i].angle = measured->joints[i].angle;
    output.joints[i].hardness = 0.f;
  }
}

Pose3D StandMotion::interpolateFootPose(const Pose3D& from, const Pose3D& to, double t)
{
  return FootPoseIK::interpolateFootPose(from, to, t);
}

bool StandMotion::calcLegJoints(const Pose3D& leftFoot, const Pose3D& rightFoot, JointValues& joints)
{
  return FootPoseIK::calcLegJoints(leftFoot, rightFoot, getFKModel()->centerOfMass, joints, *getRobotDimensions(),
                                   getJointCalibration());
}

MAKE_MODULE(StandMotion)
