/*
 * Sets up a harness in which a foot-pose motion runs on the real body model while its other inputs
 * are plain fed values. A test builds the harness from standKickModules, feeds the inputs, changes
 * single ones such as the posture, and then calls init, by which time the configuration files are
 * in place.
 */
#include "StandKickHarness.h"

#include "math/Common.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ShippedFiles.h"

JointValues crouch(double h)
{
  JointValues joints;
  joints[2].angle = joints[6].angle = static_cast<float>(fromDegrees(-90.));
  for(int leg : {10, 16})
  {
    // The three pitches add up to h - 2h + h = 0, so the soles stay parallel to the torso's base;
    // crouch(30.) gives 30, -60 and 30 degrees, stored in radians.
    joints[leg + 2].angle = static_cast<float>(fromDegrees(h));
    joints[leg + 3].angle = static_cast<float>(fromDegrees(-2. * h));
    joints[leg + 4].angle = static_cast<float>(fromDegrees(h));
  }
  return joints;
}

std::string standKickModules(const std::string& motionLines)
{
  return "[main]\n"
         "MotionConfigLoader JointCalibration\n"
         "MotionConfigLoader RobotDimensions\n"
         "RobotModelProvider FKModel\n" +
         motionLines;
}

void writeBodyConfiguration(const testsupport::ModuleHarness& harness)
{
  for(const char* name : {"config/RobotDimensions.cfg", "config/JointCalibration.cfg"})
    harness.writeFile(name, testsupport::shippedFile(name));
}

void feedStandKickInputs(testsupport::ModuleHarness& harness, bool withJointRequest)
{
  writeBodyConfiguration(harness);
  harness.setDefaults<FrameInfo, JointData, MotionRequest, MotionSelection, SpecialActionsOutput, TorsoAngles>();
  harness.set<TorsoPose>().valid = true;
  if(withJointRequest)
    harness.set<JointRequest>();
}

void setPosture(testsupport::ModuleHarness& harness, const JointValues& joints)
{
  // Expects both representations to be fed already, so call feedStandKickInputs first and leave
  // withJointRequest on.
  harness.fed<JointData>().joints = joints;
  harness.fed<JointRequest>().joints = joints;
}
