#pragma once

// Stand-in providers for the inputs of the keyframe players, fed from one
// record that a test fills before it runs cycles. Select per representation
// in the module configuration, e.g. "SpecialActionTestInputs MotionRequest".

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motionlearn/representations/GeneratedSpecialAction.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"

#include <vector>

namespace actiontest
{
struct Inputs
{
  int timeMs = 1000;
  bool playerValid = true;
  int motion = MotionId::DEAD;
  int specialActionRequest = 0;
  bool beam = false;
  int robotType = 0;
  int generatedTimeStamp = 0;
  std::vector<float> generatedValues;
  int generatedKind = 15;
  JointValues joints; // measured, rad
};

// Reset to the defaults above by every fixture that uses them.
Inputs& inputs();
}

MODULE(SpecialActionTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(MotionRequest)
  PROVIDES(BeamRequest)
  PROVIDES(SimsparkInfo)
  PROVIDES(GeneratedSpecialAction)
  PROVIDES(JointData)
  PROVIDES(FallState)
END_MODULE

class SpecialActionTestInputs : public SpecialActionTestInputsBase
{
public:
  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(MotionRequest& motionRequest) override;
  void update(BeamRequest& beamRequest) override;
  void update(SimsparkInfo& simsparkInfo) override;
  void update(GeneratedSpecialAction& generatedSpecialAction) override;
  void update(JointData& jointData) override;
  void update(FallState&) override {}
};
