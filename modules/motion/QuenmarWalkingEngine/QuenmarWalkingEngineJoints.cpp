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

// Largest correction step (mm per axis) at which the fit counts as converged.
constexpr double fitTolerance = 0.05;
constexpr int maxFitIterations = 7;

bool isZero(const Vector3<>& v)
{
  return v.x == 0. && v.y == 0. && v.z == 0.;
}
} // namespace

void QuenmarWalkingEngine::updateJointAngles()
{
  const Parameters& p = parameters;
  const RobotDimensions& dimensions = *getRobotDimensions();
  const float dt = static_cast<float>(getFrameInfo()->cycleTime);

  // 1. Centre-of-mass balance.
  Vector3<> leftCom = targetStance.leftComPosition;
  Vector3<> rightCom = targetStance.rightComPosition;
  if(p.balance)
  {
    for(int axis = 0; axis < 3; ++axis)
      leftCom[axis] += leftComCorrector[axis].update(-static_cast<float>(stance.leftError()[axis]), dt, p.balanceCom[axis]);
    for(int axis = 0; axis < 3; ++axis)
      rightCom[axis] += rightComCorrector[axis].update(-static_cast<float>(stance.rightError()[axis]), dt, p.balanceCom[axis]);
  }

  // 2. The swinging side sinks a little while its foot is lifted.
  if(currentMotionType == MotionType::stepping && pendulumPlayer.lift.z != 0.)
  {
    if(pendulumPlayer.supportLeg == SupportLeg::left)
      rightCom.z -= p.walkLiftOffsetJerk;
    else
      leftCom.z -= p.walkLiftOffsetJerk;
  }

  // 3. Head and arms.
  jointRequest[0].angle = targetStance.headJointAngles[0];
  jointRequest[1].angle = targetStance.headJointAngles[1];
  for(int i = 0; i < 4; ++i)
  {
    jointRequest[2 + i].angle = targetStance.leftArmJointAngles[i];
    jointRequest[6 + i].angle = targetStance.rightArmJointAngles[i];
  }

  // 4. An arm that pushes against something goes limp and stiffens again
  // over 200 cycles. Player 6 keeps its arms stiff.
  const ArmContact* armContact = getArmContact();
  if(armContact && getPlayerInfo()->unum != 6)
  {
    rightArmHardness = armContact->directionRight != 0 ? 0. : std::min(1., rightArmHardness + 0.005);
    for(int i = 6; i < 10; ++i)
      jointRequest[i].hardness = static_cast<float>(rightArmHardness);
    leftArmHardness = armContact->directionLeft != 0 ? 0. : std::min(1., leftArmHardness + 0.005);
    for(int i = 2; i < 6; ++i)
      jointRequest[i].hardness = static_cast<float>(leftArmHardness);
  }

  // 5. Body rotation: roll from the sideways offset of the centre of mass
  // from the middle of the feet (27.5 mm per unit of walkComBodyRotation),
  // and the balance correction of the tilt through a lever of walkHeight.
  const Vector3<>& ls = targetStance.leftComPosition;
  const Vector3<>& rs = targetStance.rightComPosition;
  const Vector3<>& lf = targetStance.leftFootPose.translation;
  const Vector3<>& rf = targetStance.rightFootPose.translation;
  const double footY = p.standComPosition.y;
  float rx = static_cast<float>(((rs.y - rf.y - footY) + (ls.y - lf.y + footY)) * 0.5) *
             static_cast<float>(-1. / 27.5) * p.walkComBodyRotation;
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
  const RotationMatrix bodyRotation =
      RotationMatrix::fromRotationVector(Vector3<>(rx, ry, 0.)) * p.standBodyRotation;

  // 6. Ankle targets relative to the centre of mass, in torso axes.
  const Vector3<> soleToAnkle(0., 0., dimensions.heightLeg5Joint);
  Pose3D left0 = Pose3D(bodyRotation, leftCom).inverse() * targetStance.leftFootPose;
  left0.translation += left0.rotation * soleToAnkle;
  Pose3D right0 = Pose3D(bodyRotation, rightCom).inverse() * targetStance.rightFootPose;
  right0.translation += right0.rotation * soleToAnkle;

  // 7. Fit: find the offset o from the inverse kinematics' origin (the hip
  // centre) to the planned centre of mass, so that the model's centre of mass
  // lies where the stance wants it. It starts from the last accepted offset
  // plus a prediction from the ankles' movement.
  const Vector3<> mid = (left0.translation + right0.translation) * 0.5;
  Vector3<> delta;
  if(!isZero(lastAnkleMid))
    delta = (mid - lastAnkleMid) * 0.4;
  lastAnkleMid = mid;

  Vector3<> offset = comCorrection + delta;
  Pose3D left(left0.rotation, left0.translation + offset);
  Pose3D right(right0.rotation, right0.translation + offset);
  bool reachable = QuenmarIK::calcJointsForFootPoses(left, right, jointRequest, dimensions, 0.5f) == 0;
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
      JointValues bodyJoints = jointRequest;
      toBodyConvention(bodyJoints, 0, 22);
      robotModel.update(bodyJoints);
      // Ankles relative to the model's centre of mass (mm); the hip offset
      // both would get cancels.
      const Vector3<>& com = robotModel.centerOfMass;
      const Vector3<> leftAnkle = (robotModel.jointPoses[leftAnkleRoll].translation - com) * 1000.;
      const Vector3<> rightAnkle = (robotModel.jointPoses[rightAnkleRoll].translation - com) * 1000.;
      delta = (mid - (leftAnkle + rightAnkle) * 0.5) * 1.3;
      offset = offset + delta;
    }
    else
    {
      // Out of reach: fall back towards the last accepted offset.
      delta = delta * 0.5;
      offset = comCorrection + delta;
    }
    left.translation = left0.translation + offset;
    right.translation = right0.translation + offset;
    reachable = QuenmarIK::calcJointsForFootPoses(left, right, jointRequest, dimensions, 0.5f) == 0;
    if(std::abs(delta.x) < fitTolerance && std::abs(delta.y) < fitTolerance && std::abs(delta.z) < fitTolerance)
      break;
  }

  // 8. Ankle stiffness.
  jointRequest[14].hardness = jointRequest[20].hardness = p.standHardnessAnklePitch;
  jointRequest[15].hardness = jointRequest[21].hardness = p.standHardnessAnkleRoll;

  publishVector(plotLeftTargetX, left.translation);
  publishVector(plotRightTargetX, right.translation);
}
