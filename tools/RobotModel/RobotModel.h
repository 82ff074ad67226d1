#pragma once

#include "framework/JointValues.h"
#include "math/Pose3D.h"
#include "math/Vector3.h"

#include <memory>

class BodyPart;
class InStream;
class OutStream;

// Forward kinematics and mass model over a tree of BodyPart nodes. All poses are
// in the torso frame (the root's pose is the identity); m, rad, kg. The tree is
// only read, so several models (also in different threads) may share one tree.
class RobotModel
{
public:
  static constexpr int numJointIds = 22;       // joints of the simulated robot
  static constexpr int numBodyParts = numJointIds + 1;
  static constexpr int lastUpperBodyIndex = 9; // torso, neck, head and both arms

  std::unique_ptr<Pose3D[]> jointPoses;    // numJoints entries after setup, by JointId: at the anchor, before the joint's rotation
  std::unique_ptr<Pose3D[]> bodyPartPoses; // numJoints + 1 entries: 0 torso, i + 1 the part moved by joint i
  Vector3<> centerOfMass;
  double totalMass = 0.;
  Vector3<> upperBodyMoment;               // sum of mass * position (kg*m) of the parts with index <= 9, not divided
  double upperBodyMass = 0.;
  const BodyPart* root = nullptr;          // not owned
  bool anchorAtJoint = false;              // store body-part poses at the joint anchor instead of the part origin
  double jointAngles[numJointIds] = {};
  const double* currentAngles = nullptr;   // set only while compute runs
  int numJoints = 0;

  RobotModel() = default;
  RobotModel(const RobotModel&) = delete;
  RobotModel& operator=(const RobotModel&) = delete;

  // A tree without exactly 23 parts is reported and stops the run with status
  // 1; the model stays without a tree (false).
  bool setup(const BodyPart* root, int numParts, bool anchorAtJoint);

  // Shares the other model's tree.
  void setupLike(const RobotModel& other);

  // Angles of entries 0 to 21; the extra entries are not joints of the body.
  void update(const JointValues& joints);

  // angles: 22 joint angles (rad) in JointId order.
  void compute(const double* angles);

  // Member-wise form of the computed values (the tree is not carried). Reading
  // allocates the pose arrays when their size changes.
  void serializeModel(InStream* in, OutStream* out);

private:
  void transformPart(const BodyPart& part, Pose3D pose);
  void allocatePoses(int jointCount);
};
