#pragma once

// Inputs of the set plays, the goalie, the strikers and the opponent analysis
// (and of the kick skill behind them), fed through the harness's stand-in:
// a test feeds the representations it stands in for, e.g.
//   feed<RobotPose, BallPos>(*harness);
//   setBall(*harness, 14.0, -4.0);
//   harness->fed<Gamestate>().playmodeInt = ownCornerKick;
// The helpers below fill only what the test feeds.

#include <string>
#include <vector>

#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/behavior2/representations/FormationRole.h"
#include "modules/behavior2/representations/OppInfo.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "support/FedInputs.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

namespace setplaytest
{
using testsupport::feed;
using testsupport::ModuleHarness;

/**
 * Fills what the harness feeds with the set-play defaults: the simulator
 * field (30 m x 20 m, goal 2.1 m wide, penalty area 6 m x 1.8 m), play on at
 * 100 s, player 2, robot upright at the centre facing the opponent goal, the
 * ball at the centre, no other robots.
 */
void fillDefaults(ModuleHarness& harness);


/** A module configuration "[main]" with these lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** A standing robot at a field position. */
using testsupport::robotAt;
/** The robot pose (field). */
void setRobot(ModuleHarness& harness, double x, double y, double rotation = 0.0);
/** The fed ball representations (and the percept) at a field position, as seen from the fed robot pose. */
void setBall(ModuleHarness& harness, double x, double y);
/** Advances the frame time by the given milliseconds. */
void advance(ModuleHarness& harness, int milliseconds);
} // namespace setplaytest
