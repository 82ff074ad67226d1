#include "StandKickTestInputs.h"

#include "math/Common.h"
#include "support/TestPaths.h"

#include <fstream>
#include <sstream>

StandKickInputs& standKickInputs()
{
  static StandKickInputs inputs;
  return inputs;
}

void resetStandKickInputs()
{
  // Assigns in place, so references obtained earlier from standKickInputs() stay valid.
  standKickInputs() = StandKickInputs();
}

JointValues crouch(double h)
{
  JointValues joints;
  joints[2].angle = joints[6].angle = static_cast<float>(fromDegrees(-90.));
  for(int leg : {10, 16})
  {
    joints[leg + 2].angle = static_cast<float>(fromDegrees(h));
    joints[leg + 3].angle = static_cast<float>(fromDegrees(-2. * h));
    joints[leg + 4].angle = static_cast<float>(fromDegrees(h));
  }
  return joints;
}

std::string standKickModules(const std::string& motionLines)
{
  // motionLines must end with a line break, or its last entry would run into the JointRequest line
  // appended after it.
  return "[main]\n"
         "MotionTestFrameInfo FrameInfo\n"
         "MotionTestJointData JointData\n"
         "MotionTestMotionRequest MotionRequest\n"
         "MotionTestMotionSelection MotionSelection\n"
         "MotionTestSpecialActionsOutput SpecialActionsOutput\n"
         "MotionConfigLoader JointCalibration\n"
         "MotionConfigLoader RobotDimensions\n"
         "RobotModelProvider FKModel\n"
         "StandKickTestTorso TorsoPose\n"
         "StandKickTestTorso TorsoAngles\n" +
         motionLines + "StandKickTestJointRequest JointRequest\n";
}

void writeBodyConfiguration(const testsupport::ModuleHarness& harness)
{
  for(const char* name : {"config/RobotDimensions.cfg", "config/JointCalibration.cfg"})
  {
    std::ifstream file(std::string(testsupport::sourceDir()) + "/" + name);
    std::stringstream content;
    content << file.rdbuf();
    harness.writeFile(name, content.str());
  }
}

MAKE_MODULE(StandKickTestTorso)
MAKE_MODULE(StandKickTestJointRequest)
