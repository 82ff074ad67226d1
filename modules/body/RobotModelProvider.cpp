#include "modules/body/RobotModelProvider.h"

#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "modules/simulation/representations/RobotTypeBody.h"

namespace
{
  void turn(BodyPart& part, const RotationMatrix& m)
  {
    part.translation = m * part.translation;
    part.anchor = m * part.anchor;
    part.axis = m * part.axis;
    for(BodyPart* child : part.children)
      turn(*child, m);
  }
}

RobotModelProvider::~RobotModelProvider()
{
  delete root;
}

void RobotModelProvider::init()
{
  // The tree is built in the first update, when the robot type is known.
  delete root;
  root = nullptr;
  setupDone = false;
}

void RobotModelProvider::buildTree(const RobotTypeBody& body)
{
  // The robot description of the simulator, in its scene frame: x to the
  // robot's right, y forward, z up; m and kg. Columns: joint, name, parent,
  // translation from the parent's origin, joint anchor relative to the part's
  // origin, mass, geometry sizes, joint axis in the parent frame, geometry kind.
  using V = Vector3<>;
  const double hipX = body.hipOffsetX;
  const double thighZ = body.thighOffsetZ;
  const double ankleZ = body.ankleOffsetZ;
  const double elbowY = body.elbowOffsetY;
  BodyPart* torso = new BodyPart(-1, "torso", nullptr, V(0, 0, 0), V(0, 0, 0), 1.2171, 0.1, 0.1, 0.18, V(0, 0, 0), 2);

  BodyPart* neck = new BodyPart(0, "neck", torso, V(0, 0, 0.09), V(0, 0, 0), 0.05, 0.08, 0.015, 0, V(0, 0, 1), 0);
  new BodyPart(1, "head", neck, V(0, 0, 0.065), V(0, 0, -0.005), 0.35, 0.065, 0, 0, V(1, 0, 0), 1);

  BodyPart* shoulderL = new BodyPart(2, "shoulderL", torso, V(-0.098, 0, 0.075), V(0, 0, 0), 0.07, 0.01, 0, 0, V(1, 0, 0), 1);
  BodyPart* upperArmL = new BodyPart(3, "upperArmL", shoulderL, V(-0.01, 0.02, 0), V(0.01, -0.02, 0), 0.15, 0.07, 0.08, 0.06, V(0, 0, 1), 2);
  BodyPart* elbowL = new BodyPart(4, "elbowL", upperArmL, V(0.01, elbowY, 0.009), V(0, 0, 0), 0.035, 0.01, 0, 0, V(0, 1, 0), 1);
  new BodyPart(5, "lowerarmL", elbowL, V(0, 0.05, 0), V(0, -0.05, 0), 0.2, 0.05, 0.11, 0.05, V(0, 0, 1), 2);

  BodyPart* shoulderR = new BodyPart(6, "shoulderR", torso, V(0.098, 0, 0.075), V(0, 0, 0), 0.07, 0.01, 0, 0, V(1, 0, 0), 1);
  BodyPart* upperArmR = new BodyPart(7, "upperArmR", shoulderR, V(0.01, 0.02, 0), V(-0.01, -0.02, 0), 0.15, 0.07, 0.08, 0.06, V(0, 0, 1), 2);
  BodyPart* elbowR = new BodyPart(8, "elbowR", upperArmR, V(-0.01, elbowY, 0.009), V(0, 0, 0), 0.035, 0.01, 0, 0, V(0, 1, 0), 1);
  new BodyPart(9, "lowerarmR", elbowR, V(0, 0.05, 0), V(0, -0.05, 0), 0.2, 0.05, 0.11, 0.05, V(0, 0, 1), 2);

  // The hip yaw-pitch axes are mirrored between the legs; 0.7071 is the
  // description's value, not 1/sqrt(2).
  BodyPart* hip1L = new BodyPart(10, "hip1L", torso, V(-hipX, -0.01, -0.115), V(0, 0, 0), 0.09, 0.01, 0, 0, V(-0.7071, 0, -0.7071), 1);
  BodyPart* hip2L = new BodyPart(11, "hip2L", hip1L, V(0, 0, 0), V(0, 0, 0), 0.125, 0.01, 0, 0, V(0, 1, 0), 1);
  BodyPart* thighL = new BodyPart(12, "thighL", hip2L, V(0, 0.01, -thighZ), V(0, -0.01, thighZ), 0.275, 0.07, 0.07, 0.14, V(1, 0, 0), 2);
  BodyPart* shankL = new BodyPart(13, "shankL", thighL, V(0, 0.005, -0.125), V(0, -0.01, 0.045), 0.225, 0.08, 0.07, 0.11, V(1, 0, 0), 2);
  BodyPart* ankleL = new BodyPart(14, "ankleL", shankL, V(0, -0.01, -ankleZ), V(0, 0, 0), 0.125, 0.01, 0, 0, V(1, 0, 0), 1);
  new BodyPart(15, "footL", ankleL, V(0, 0.03, -0.035), V(0, -0.03, 0.035), 0.2, 0.08, 0.16, 0.03, V(0, 1, 0), 2);

  BodyPart* hip1R = new BodyPart(16, "hip1R", torso, V(hipX, -0.01, -0.115), V(0, 0, 0), 0.09, 0.01, 0, 0, V(-0.7071, 0, 0.7071), 1);
  BodyPart* hip2R = new BodyPart(17, "hip2R", hip1R, V(0, 0, 0), V(0, 0, 0), 0.125, 0.01, 0, 0, V(0, 1, 0), 1);
  BodyPart* thighR = new BodyPart(18, "thighR", hip2R, V(0, 0.01, -thighZ), V(0, -0.01, thighZ), 0.275, 0.07, 0.07, 0.14, V(1, 0, 0), 2);
  BodyPart* shankR = new BodyPart(19, "shankR", thighR, V(0, 0.005, -0.125), V(0, -0.01, 0.045), 0.225, 0.08, 0.07, 0.11, V(1, 0, 0), 2);
  BodyPart* ankleR = new BodyPart(20, "ankleR", shankR, V(0, -0.01, -ankleZ), V(0, 0, 0), 0.125, 0.01, 0, 0, V(1, 0, 0), 1);
  new BodyPart(21, "footR", ankleR, V(0, 0.03, -0.035), V(0, -0.03, 0.035), 0.2, 0.08, 0.16, 0.03, V(0, 1, 0), 2);

  // Into the torso frame: x forward, y to the robot's left, z up.
  turn(*torso, RotationMatrix::fromRollPitchYaw(0., 0., -pi_2));

  root = torso;
  numParts = RobotModel::numBodyParts;
  anchorAtJoint = false;
}

void RobotModelProvider::update(FKModel& fkModel)
{
  if(!root)
  {
    // Built once: the FKModel and the models set up like it keep pointers into it.
    const SimsparkInfo* simsparkInfo = getSimsparkInfo();
    buildTree(RobotTypeBody::of(simsparkInfo ? simsparkInfo->robotType : 0));
  }
  if(!setupDone || !fkModel.root)
  {
    if(!fkModel.setup(root, numParts, anchorAtJoint))
      return; // the run stops
    setupDone = true;
  }
  fkModel.update(getJointData()->joints);
}

MAKE_MODULE(RobotModelProvider)
