#pragma once

// A stand-in provider for every input of the skill layer, fed from one record
// that a test fills before it runs cycles. Select it per representation in the
// module configuration, e.g. "SkillsTestInputs RobotPose".

#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/walk/representations/WalkCorrection.h"
#include "support/PlayingField.h"

namespace skillstest
{
struct Inputs
{
  RobotPose robotPose;
  BallPos ballPos;
  LocalBallPos localBallPos;
  OtherRobots otherRobots;
  LocalOtherRobots localOtherRobots;
  FrameInfo frameInfo;
  BallPercept ballPercept;
  ForceData forceData;
  SkillKickParameters skillKickParameters;
  FieldDimensions fieldDimensions;
  Gamestate gamestate;
  PlayerInfo playerInfo;
  PlayerRole playerRole;
  SkillRequest skillRequest;
  SafeWalkDirection safeWalkDirection;
  SkillMoveToPosOutput skillMoveToPosOutput;
  SkillGetBallOutput skillGetBallOutput;
  SkillKickOutput skillKickOutput;
  SkillDribbleOutput skillDribbleOutput;
  WalkingEngineOutput walkingEngineOutput;
  MotionSelection motionSelection;
  WalkCorrection walkCorrection;
  ActiveFoot activeFoot;
};

/** The record the stand-in publishes. */
Inputs& inputs();
/** Fresh inputs: the simulator field (30 m x 20 m), play on, robot at the centre facing the opponent goal. */
void reset();

/** A module configuration "[main]" with these lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** A standing robot at a field position. */
using testsupport::robotAt;

/** Sets both ball representations (and the percept) to a field position, as seen from the current robot pose. */
void setBall(double x, double y);
} // namespace skillstest

MODULE(SkillsTestInputs)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(FrameInfo)
  PROVIDES(BallPercept)
  PROVIDES(ForceData)
  PROVIDES(SkillKickParameters)
  PROVIDES(FieldDimensions)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(PlayerRole)
  PROVIDES(SkillRequest)
  PROVIDES(SafeWalkDirection)
  PROVIDES(SkillMoveToPosOutput)
  PROVIDES(SkillGetBallOutput)
  PROVIDES(SkillKickOutput)
  PROVIDES(SkillDribbleOutput)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(MotionSelection)
  PROVIDES(WalkCorrection)
  PROVIDES(ActiveFoot)
END_MODULE

class SkillsTestInputs : public SkillsTestInputsBase
{
public:
  void update(RobotPose& r) override { r = skillstest::inputs().robotPose; }
  void update(BallPos& r) override { r = skillstest::inputs().ballPos; }
  void update(LocalBallPos& r) override { r = skillstest::inputs().localBallPos; }
  void update(OtherRobots& r) override { r = skillstest::inputs().otherRobots; }
  void update(LocalOtherRobots& r) override { r = skillstest::inputs().localOtherRobots; }
  void update(FrameInfo& r) override { r = skillstest::inputs().frameInfo; }
  void update(BallPercept& r) override { r = skillstest::inputs().ballPercept; }
  void update(ForceData& r) override { r = skillstest::inputs().forceData; }
  void update(SkillKickParameters& r) override { r = skillstest::inputs().skillKickParameters; }
  void update(FieldDimensions& r) override { r = skillstest::inputs().fieldDimensions; }
  void update(Gamestate& r) override { r = skillstest::inputs().gamestate; }
  void update(PlayerInfo& r) override { r = skillstest::inputs().playerInfo; }
  void update(PlayerRole& r) override { r = skillstest::inputs().playerRole; }
  void update(SkillRequest& r) override { r = skillstest::inputs().skillRequest; }
  void update(SafeWalkDirection& r) override { r = skillstest::inputs().safeWalkDirection; }
  void update(SkillMoveToPosOutput& r) override { r = skillstest::inputs().skillMoveToPosOutput; }
  void update(SkillGetBallOutput& r) override { r = skillstest::inputs().skillGetBallOutput; }
  void update(SkillKickOutput& r) override { r = skillstest::inputs().skillKickOutput; }
  void update(SkillDribbleOutput& r) override { r = skillstest::inputs().skillDribbleOutput; }
  void update(WalkingEngineOutput& r) override { r = skillstest::inputs().walkingEngineOutput; }
  void update(MotionSelection& r) override { r = skillstest::inputs().motionSelection; }
  void update(WalkCorrection& r) override { r = skillstest::inputs().walkCorrection; }
  void update(ActiveFoot& r) override { r = skillstest::inputs().activeFoot; }
};
