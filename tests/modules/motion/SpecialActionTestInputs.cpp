/*
 * Copies one process-wide record into the representations that the module provides, so a test
 * steers them by writing to the record before it runs a cycle.
 */
#include "SpecialActionTestInputs.h"

namespace actiontest
{
Inputs& inputs()
{
  // Built on the first call with the header's defaults and kept until the program ends, so values
  // set by one test reach the next one unless a fixture resets them.
  static Inputs theInputs;
  return theInputs;
}
}

using actiontest::inputs;

void SpecialActionTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = inputs().timeMs;
  frameInfo.time = inputs().timeMs / 1000.;
}

void SpecialActionTestInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.isValid = inputs().playerValid;
}

void SpecialActionTestInputs::update(MotionRequest& motionRequest)
{
  motionRequest.motion = inputs().motion;
  motionRequest.specialActionRequest = inputs().specialActionRequest;
}

void SpecialActionTestInputs::update(BeamRequest& beamRequest)
{
  beamRequest.active = inputs().beam;
}

void SpecialActionTestInputs::update(SimsparkInfo& simsparkInfo)
{
  simsparkInfo.robotType = inputs().robotType;
}

void SpecialActionTestInputs::update(GeneratedSpecialAction& generatedSpecialAction)
{
  generatedSpecialAction.timeStamp = inputs().generatedTimeStamp;
  generatedSpecialAction.values = inputs().generatedValues;
  generatedSpecialAction.kind = inputs().generatedKind;
}

void SpecialActionTestInputs::update(JointData& jointData)
{
  jointData.joints = inputs().joints;
}

MAKE_MODULE(SpecialActionTestInputs)
