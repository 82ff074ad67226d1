// Joint generation of the pendulum walking engine: the target stance with
// balance corrections, turned into joint angles by fitting the kinematic
// model's centre of mass to the planned one.

#include <algorithm>
#include <cmath>

#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineDebug.h"
#include "tools/QuenmarIK/QuenmarIK.h"

namespace
{
constexpr int leftAnkleRoll = 15;
constexpr int rightAnkleRoll = 21;
constexpr int leftAnklePitch = 14;
constexpr int rightAnklePitch = 20;

// Largest correction step (mm per axis) at which the fit counts as converged.
constexpr double fitTolerance = 0.05;
constexpr int maxFitIterations = 7;
// The fit's first guess adds this share of the ankles' movement since the
// previous cycle; each step moves by this gain times the remaining error.
constexpr double ankleMovementPrediction = 0.4;
constexpr double fitGain = 1.3;
// Out of reach: each step halves the way back to the last accepted offset.
constexpr double fallBackShare = 0.5;
// Leg inverse kinematics: how the hip yaw-pitch, shared by both legs, is split.
constexpr float sharedHipYawPitchRatio = 0.5f;

// mm of sideways offset of the centre of mass per unit of walkComBodyRotation.
constexpr double sidewaysComPerBodyRoll = 27.5;

// An arm that pushed against something is stiff again after 200 cycles.
constexpr double armHardnessPerCycle = 0.005;
// The player whose arms stay as they are.
constexpr int playerWithStiffArms = 6;

bool isZero(const Vector3<>& v)
{
  return v.x == 0. && v.y == 0. && v.z == 0.;
}
} // namespace

void QuenmarWalkingEngine::updateJointAngles()
{
  const Parameters& p = parameters;
  const float dt = static_cast<float>(getFrameInfo()->cycleTime);

  Vector3<> leftCom = targetStance.leftComPosition;
  Vector3<> rightCom = targetStance.rightComPosition;
  balanceCom(dt, leftCom, rightCom);
  setHeadAndArms();
  const RotationMatrix bodyRotation = balancedBodyRotation(dt);

  // Ankle targets relative to the centre of mass, in torso axes.
  const Vector3<> soleToAnkle(0., 0., getRobotDimensions()->heightLeg5Joint);
  Pose3D left0 = Pose3D(bodyRotation, leftCom).inverse() * targetStance.leftFootPose;
  left0.translation += left0.rotation * soleToAnkle;
  Pose3D right0 = Pose3D(bodyRotation, rightCom).inverse() * targetStance.rightFootPose;
  right0.translation += right0.rotation * soleToAnkle;

  Pose3D left;
  Pose3D right;
  fitCom(left0, right0, left, right);

  jointRequest[leftAnklePitch].hardness = jointRequest[rightAnklePitch].hardness = p.standHardnessAnklePitch;
  jointRequest[leftAnkleRoll].hardness = jointRequest[rightAnkleRoll].hardness = p.standHardnessAnkleRoll;

  publishVector(plotLeftTargetX, left.translation);
  publishVector(plotRightTargetX, right.translation);
}

void QuenmarWalkingEngine::balanceCom(float dt, Vector3<>& leftCom, Vector3<>& rightCom)
{
  const Parameters& p = parameters;
  if(p.balance)
  {
    for(int axis = 0; axis < 3; ++axis)
      leftCom[axis] += leftComCorrector[axis].update(-static_cast<float>(stance.leftError()[axis]), dt, p.balanceCom[axis]);
    for(int axis = 0; axis < 3; ++axis)
      rightCom[axis] += rightComCorrector[axis].update(-static_cast<float>(stance.rightError()[axis]), dt, p.balanceCom[axis]);
  }

  // The swinging side sinks a little while its foot is lifted.
  if(currentMotionType == MotionType::stepping && pendulumPlayer.lift.z != 0.)
  {
    if(pendulumPlayer.supportLeg == SupportLeg::left)
      rightCom.z -= p.walkLiftOffsetJerk;
    else
      leftCom.z -= p.walkLiftOffsetJerk;
  }
}

void QuenmarWalkingEngine::setHeadAndArms()
{
  jointRequest[0].angle = targetStance.headJointAngles[0];
  jointRequest[1].angle = targetStance.headJointAngles[1];
  for(int i = 0; i < 4; ++i)
  {
    jointRequest[2 + i].angle = targetStance.leftArmJointAngles[i];
    jointRequest[6 + i].angle = targetStance.rightArmJointAngles[i];
  }

  // An arm that pushes against something goes limp and stiffens again.
  const ArmContact* armContact = getArmContact();
  if(armContact && getPlayerInfo()->unum != playerWithStiffArms)
  {
    rightArmHardness = armContact->directionRight != 0 ? 0. : std::min(1., rightArmHardness + armHardnessPerCycle);
    for(int i = 6; i < 10; ++i)
      jointRequest[i].hardness = static_cast<float>(rightArmHardness);
    leftArmHardness = armContact->directionLeft != 0 ? 0. : std::min(1., leftArmHardness + armHardnessPerCycle);
    for(int i = 2; i < 6; ++i)
      jointRequest[i].hardness = static_cast<float>(leftArmHardness);
  }
}

RotationMatrix QuenmarWalkingEngine::balancedBodyRotation(float dt)
{
  // Roll from the sideways offset of the centre of mass from the middle of
  // the feet, and the balance correction of the tilt through a lever of
  // walkHeight.
  const Parameters& p = parameters;
  const Vector3<>& ls = targetStance.leftComPosition;
  const Vector3<>& rs = targetStance.rightComPosition;
  const Vector3<>& lf = targetStance.leftFootPose.translation;
  const Vector3<>& rf = targetStance.rightFootPose.translation;
  const double footY = p.standComPosition.y;
  float rx = static_cast<float>(((rs.y - rf.y - footY) + (ls.y - lf.y + footY)) * 0.5) *
             static_cast<float>(-1. / sidewaysComPerBodyRoll) * p.walkComBodyRotation;
  float ry = 0.f;
  if(p.balance)
  {
    ry = static_cast<float>(std::atan(
        bodyRotationCorrector[0].update(-static_cast<float>((stance.leftError().x + stance.rightError().x) * 0.5), dt, p.balanceBodyRotation.x) /
        p.walkHeight.x));
    rx += static_cast<float>(std::atan(
        bodyRotationCorrector[1].update(-static_cast<float>((stance.leftError().y + stance.rightError().y) * 0.5), dt, p.balanceBodyRotation.y) /
        p.walkHeight.y));
  }
  return RotationMatrix::fromRotationVector(Vector3<>(rx, ry, 0.)) * p.standBodyRotation;
}

void QuenmarWalkingEngine::fitCom(const Pose3D& left0, const Pose3D& right0, Pose3D& left, Pose3D& right)
{
  // Find the offset from the inverse kinematics' origin (the hip centre) to
  // the planned centre of mass, so that the model's centre of mass lies where
  // the stance wants it. It starts from the last accepted offset plus a
  // prediction from the ankles' movement.
  const RobotDimensions& dimensions = *getRobotDimensions();
  const Vector3<> mid = (left0.translation + right0.translation) * 0.5;
  Vector3<> delta;
  if(!isZero(lastAnkleMid))
    delta = (mid - lastAnkleMid) * ankleMovementPrediction;
  lastAnkleMid = mid;

  Vector3<> offset = comCorrection + delta;
  left = Pose3D(left0.rotation, left0.translation + offset);
  right = Pose3D(right0.rotation, right0.translation + offset);
  bool reachable = QuenmarIK::calcJointsForFootPoses(left, right, jointRequest, dimensions, sharedHipYawPitchRatio) == 0;
  // Without the body's kinematic tree (a model received from elsewhere) the
  // inverse kinematics alone places the legs.
  const FKModel& fkModel = *getFKModel();
  if(!robotModel.root && fkModel.root)
    robotModel.setupLike(fkModel);
  const bool withModel = robotModel.root != nullptr;
  for(int iteration = 0; iteration < maxFitIterations && withModel; ++iteration)
  {
    if(reachable || isZero(comCorrection))
    {
      if(reachable)
        comCorrection = offset;
      delta = (mid - modelAnkleMid()) * fitGain;
      offset = offset + delta;
    }
    else
    {
      // Out of reach: fall back towards the last accepted offset.
      delta = delta * fallBackShare;
      offset = comCorrection + delta;
    }
    left.translation = left0.translation + offset;
    right.translation = right0.translation + offset;
    reachable = QuenmarIK::calcJointsForFootPoses(left, right, jointRequest, dimensions, sharedHipYawPitchRatio) == 0;
    if(std::abs(delta.x) < fitTolerance && std::abs(delta.y) < fitTolerance && std::abs(delta.z) < fitTolerance)
      break;
  }
}

Vector3<> QuenmarWalkingEngine::modelAnkleMid()
{
  // The ankles relative to the model's centre of mass (mm) on this cycle's
  // joints; the hip offset both would get cancels.
  JointValues bodyJoints = jointRequest;
  toBodyConvention(bodyJoints, 0, 22);
  robotModel.update(bodyJoints);
  const Vector3<>& com = robotModel.centerOfMass;
  const Vector3<> leftAnkle = (robotModel.jointPoses[leftAnkleRoll].translation - com) * 1000.;
  const Vector3<> rightAnkle = (robotModel.jointPoses[rightAnkleRoll].translation - com) * 1000.;
  return (leftAnkle + rightAnkle) * 0.5;
}
