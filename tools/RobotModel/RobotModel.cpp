#include "tools/RobotModel/RobotModel.h"

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "framework/Streamable.h"
#include "tools/RobotModel/BodyPart.h"

#include <cstdio>
#include <cstdlib>

void RobotModel::allocatePoses(int jointCount)
{
  numJoints = jointCount;
  jointPoses.reset(new Pose3D[jointCount]);
  bodyPartPoses.reset(new Pose3D[jointCount + 1]);
}

bool RobotModel::setup(const BodyPart* root, int numParts, bool anchorAtJoint)
{
  if(numParts - 1 != numJointIds)
  {
    logging::error("ERROR model joints != NUM_JOINT_ID !!!\n");
    stopWithStatus(1);
    return false;
  }
  this->root = root;
  allocatePoses(numParts - 1);
  this->anchorAtJoint = anchorAtJoint;
  return true;
}

void RobotModel::setupLike(const RobotModel& other)
{
  setup(other.root, other.numJoints + 1, other.anchorAtJoint);
}

void RobotModel::update(const JointValues& joints)
{
  for(int i = 0; i < numJointIds; ++i)
    jointAngles[i] = joints[i].angle;
  compute(jointAngles);
}

void RobotModel::compute(const double* angles)
{
  // A model without a tree (e.g. a copy received from another process) has
  // nothing to compute from; its poses are whatever was received.
  if(!root || !bodyPartPoses)
    return;
  currentAngles = angles;
  totalMass = 0.;
  centerOfMass = Vector3<>();
  upperBodyMoment = Vector3<>();
  upperBodyMass = 0.;
  transformPart(*root, Pose3D());
  currentAngles = nullptr;
  const double r = 1. / totalMass;
  centerOfMass.x *= r;
  centerOfMass.y *= r;
  centerOfMass.z *= r;
}

void RobotModel::transformPart(const BodyPart& part, Pose3D pose)
{
  pose.translation = pose.translation + pose.rotation * part.translation;
  if(part.index >= 0)
  {
    // Move to the joint, store the joint pose, turn about the axis (given in the
    // frame before the rotation) and move back from the joint to the part origin.
    pose.translation = pose.translation + pose.rotation * part.anchor;
    jointPoses[part.index] = pose;
    pose.rotation = pose.rotation * RotationMatrix::fromAxisAngle(part.axis, currentAngles[part.index]);
    pose.translation = pose.translation - pose.rotation * part.anchor;
  }

  Pose3D& stored = bodyPartPoses[part.index + 1];
  stored = pose;
  if(anchorAtJoint)
    stored.translation = stored.translation + pose.rotation * part.anchor;

  totalMass += part.mass;
  centerOfMass = centerOfMass + pose.translation * part.mass;
  if(part.index <= lastUpperBodyIndex)
  {
    upperBodyMass += part.mass;
    upperBodyMoment = upperBodyMoment + pose.translation * part.mass;
  }

  for(const BodyPart* child : part.children)
    transformPart(*child, pose);
}

void RobotModel::serializeModel(InStream* in, OutStream* out)
{
  int jointCount = numJoints;
  streamMember(in, out, "numJoints", jointCount);
  if(in && jointCount != numJoints && in->isChecked())
  {
    // A text typed by a person (a debug set) keeps the body's shape: the
    // poses' users index them by joint.
    in->reject("numJoints " + std::to_string(jointCount) + " where the model has " + std::to_string(numJoints));
    return;
  }
  if(in && jointCount != numJoints)
  {
    // Only the size of this body is accepted from outside; anything else would
    // make the reader allocate what the peer asks for.
    if(jointCount == numJointIds)
      allocatePoses(jointCount);
    else
    {
      // 0 comes from a model that was never set up; the rest is malformed.
      numJoints = 0;
      jointPoses.reset();
      bodyPartPoses.reset();
      if(jointCount != 0)
        return;
    }
  }
  if(out)
    out->writeLabel("jointPoses");
  for(int i = 0; i < numJoints; ++i)
    streamValue(in, out, jointPoses[i]);
  if(out)
    out->writeLabel("bodyPartPoses");
  for(int i = 0; numJoints > 0 && i <= numJoints; ++i)
    streamValue(in, out, bodyPartPoses[i]);
  streamMember(in, out, "centerOfMass", centerOfMass);
  streamMember(in, out, "totalMass", totalMass);
  streamMember(in, out, "upperBodyMoment", upperBodyMoment);
  streamMember(in, out, "upperBodyMass", upperBodyMass);
  streamMember(in, out, "anchorAtJoint", anchorAtJoint);
  streamMember(in, out, "jointAngles", jointAngles);
}
