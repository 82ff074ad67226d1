#pragma once

// What the in-process tests of team communication feed to the tested modules
// in place of the modules in front of them (see ModuleHarness::set), and the
// values they build the fed ones from.

#include <string>

#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobotsData.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

/** A heard message as the parser delivers it: direction in rad. */
HearMessageEntry heardText(const std::string& text, double direction = 0.0);

/** A robot record with the given number, pose and confidence, standing. */
OtherRobotsData::Robot robotRecord(int unum, const Pose2D& pose, double confidence);

// Where the tests start from other than a representation's defaults: the
// simulator field (testsupport::setPlayingField), the time 0 s, the valid
// player 1 of the left team, play on, the robot's own (and the combined) pose
// with confidence 1.
void teamComDefault(FieldDimensions& fieldDimensions);
void teamComDefault(FrameInfo& frameInfo);
void teamComDefault(PlayerInfo& playerInfo);
void teamComDefault(Gamestate& gamestate);
void teamComDefault(RobotPose& robotPose);
void teamComDefault(LocalRobotPose& localRobotPose);
template <class R>
void teamComDefault(R&)
{
}

/** Feeds every R at where the tests start from (teamComDefault). */
template <class... Rs>
void feedTeamCom(testsupport::ModuleHarness& harness)
{
  (teamComDefault(harness.set<Rs>()), ...);
}

/** Feeds what the whole chain from the heard messages to the say message reads, but the player role. */
void feedChainInputs(testsupport::ModuleHarness& harness);

/** The time of the next cycles (FrameInfo is fed). */
void setTime(testsupport::ModuleHarness& harness, int timeMs);
/** The time of the next cycles `ms` later than the last. */
void passTime(testsupport::ModuleHarness& harness, int ms);
