#pragma once

// Inputs of the foot-pose motions (stand motion, keyframe kick) in the
// in-process tests: stand-ins for the torso representations and for the
// joint request that these motions read by name, and a module configuration
// that runs them on the real body model and configuration loader.

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose3D.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/JointRequest.h"
#include "support/ModuleHarness.h"

#include <string>

struct StandKickInputs
{
  RotationMatrix torsoRotation; // torso frame into the ground frame (tilt only)
  JointValues jointRequest;     // the posture last commanded
};

StandKickInputs& standKickInputs();
void resetStandKickInputs();

/** Arms down, hip pitch +h, knee -2h, ankle pitch +h (degrees): the simulated robot's stable crouch. */
JointValues crouch(double h);

/**
 * "[main]" with the stand-ins of MotionStandIns.h for FrameInfo, JointData,
 * MotionRequest, MotionSelection and SpecialActionsOutput, the ones here, the
 * body model and the configuration loader, then `motionLines`.
 */
std::string standKickModules(const std::string& motionLines);

/** The simulated robot's RobotDimensions and JointCalibration files, copied from the shipped configuration. */
void writeBodyConfiguration(const testsupport::ModuleHarness& harness);

MODULE(StandKickTestTorso)
  PROVIDES(TorsoPose)
  PROVIDES(TorsoAngles)
END_MODULE
class StandKickTestTorso : public StandKickTestTorsoBase
{
public:
  void update(TorsoPose& torsoPose) override
  {
    torsoPose.rotation = standKickInputs().torsoRotation;
    torsoPose.valid = true;
  }
  void update(TorsoAngles&) override {}
};

MODULE(StandKickTestJointRequest)
  PROVIDES(JointRequest)
END_MODULE
class StandKickTestJointRequest : public StandKickTestJointRequestBase
{
public:
  void update(JointRequest& jointRequest) override { jointRequest.joints = standKickInputs().jointRequest; }
};
