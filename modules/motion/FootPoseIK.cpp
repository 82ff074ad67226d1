/*
 * Turns foot poses given relative to the centre of mass into leg joint angles, and reads such
 * poses back from a robot model. getFootPoses subtracts the centre of mass from the ankle
 * positions; calcLegJoints adds it again through toIKFrame, solves both legs together and converts
 * the result to the body's joint convention. Since moving the legs also moves the centre of mass,
 * the overload with passes alternates solving and model updates. finishPosture sets the hardness
 * or falls back to the last reached joints.
 */
#include "modules/motion/FootPoseIK.h"

#include <cstdio>

#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/simulation/representations/JointId.h"
#include "modules/motion/LegJointConversion.h"
#include "tools/QuenmarIK/QuenmarIK.h"
#include "framework/Logging.h"

Pose3D FootPoseIK::interpolateFootPose(const Pose3D& from, const Pose3D& to, double t)
{
  t = t < 0. ? 0. : t > 1. ? 1. : t;
  // Rotations are blended as axis-times-angle vectors, component by component: from 0 to 0.4 rad
  // about one axis, t = 0.25 gives 0.1 rad.
  const Vector3<> a = from.rotation.getRotationVector();
  const Vector3<> b = to.rotation.getRotationVector();
  return Pose3D(RotationMatrix::fromRotationVector(a + (b - a) * t),
                from.translation + (to.translation - from.translation) * t);
}

Pose3D FootPoseIK::getAnklePose(const RobotModel& model, bool left)
{
  // The ankle pitch joint is where the chain's foot frame sits (the body's
  // ankle roll axis passes through it); the foot part, moved by the roll
  // joint, carries the foot's orientation. The foot part's own origin lies
  // 3 cm ahead of and 3.5 cm below the ankle.
  return Pose3D(model.bodyPartPoses[(left ? lAnkleRoll : rAnkleRoll) + 1].rotation,
                model.jointPoses[left ? lAnklePitch : rAnklePitch].translation);
}

void FootPoseIK::getFootPoses(const RobotModel& model, Pose3D& left, Pose3D& right)
{
  left = getAnklePose(model, true);
  left.translation -= model.centerOfMass;
  right = getAnklePose(model, false);
  right.translation -= model.centerOfMass;
}

Pose3D FootPoseIK::toIKFrame(const Pose3D& foot, const Vector3<>& centerOfMass, const RobotDimensions& dimensions)
{
  // Scaled to millimetres before the offsets are added: a foot 0.2 m below a centre of mass at z =
  // 0.01 m gives -190 + hipOffsetZ.
  Pose3D pose(foot.rotation, (foot.translation + centerOfMass) * 1000.);
  pose.translation.x -= LegJointConversion::hipCentreX;
  pose.translation.z += dimensions.hipOffsetZ;
  return pose;
}

bool FootPoseIK::calcLegJoints(const Pose3D& left, const Pose3D& right, const Vector3<>& centerOfMass,
                               JointValues& joints, const RobotDimensions& dimensions,
                               const JointCalibration* calibration)
{
  if(QuenmarIK::calcJointsForFootPoses(toIKFrame(left, centerOfMass, dimensions),
                                       toIKFrame(right, centerOfMass, dimensions), joints, dimensions, 0.5f) != 0)
  {
    logging::info("IK: feet poses not reachable!\n");
    return false;
  }
  LegJointConversion::toBody(joints, calibration);
  return true;
}

bool FootPoseIK::calcLegJoints(const Pose3D& left, const Pose3D& right, const Vector3<>& centerOfMass,
                               RobotModel& model, JointValues& joints, const RobotDimensions& dimensions,
                               const JointCalibration* calibration, int passes)
{
  // The given centre of mass serves the first pass only; later ones use the model's. With zero
  // passes the joints stay untouched and the result is true.
  Vector3<> com = centerOfMass;
  for(int pass = 0; pass < passes; ++pass)
  {
    if(!calcLegJoints(left, right, com, joints, dimensions, calibration))
      return false;
    model.update(joints);
    com = model.centerOfMass;
  }
  return true;
}

bool FootPoseIK::finishPosture(bool reached, JointValues& joints, JointValues& lastGood)
{
  if(reached)
  {
    for(int i = 0; i < 22; ++i)
      joints[i].hardness = i < 10 ? 0.3f : 1.f; // head and arms (0..9) soft, legs stiff
    lastGood = joints;
    return true;
  }
  logging::info("Feet poses not reachable!\n");
  // lastGood itself is not changed, so repeated failures keep returning the same angles.
  joints = lastGood;
  for(int i = 0; i < 22; ++i)
    joints[i].hardness = 0.f;
  return false;
}
