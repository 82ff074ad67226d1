/*
 * Builds the inputs for in-process team communication tests and moves their clock. The
 * teamComDefault overloads adjust representations as the harness feeds them, and the time helpers
 * then change the fed FrameInfo in place, so it must be fed before they are called.
 */
#include "TeamComFeed.h"

HearMessageEntry heardText(const std::string& text, double direction)
{
  HearMessageEntry entry;
  entry.text = text;
  entry.direction = static_cast<float>(direction);
  return entry;
}

OtherRobotsData::Robot robotRecord(int unum, const Pose2D& pose, double confidence)
{
  OtherRobotsData::Robot robot = testsupport::robotAt(unum, pose.translation.x, pose.translation.y);
  robot.pose = pose;
  robot.confidence = confidence;
  return robot;
}

void teamComDefault(FieldDimensions& fieldDimensions)
{
  testsupport::setPlayingField(fieldDimensions);
}

void teamComDefault(FrameInfo& frameInfo)
{
  frameInfo.time = 0.0;
}

void teamComDefault(PlayerInfo& playerInfo)
{
  playerInfo.isValid = true;
  playerInfo.unum = 1;
  playerInfo.teamInt = 0;
}

void teamComDefault(Gamestate& gamestate)
{
  gamestate.playmodeInt = playOn;
}

void teamComDefault(RobotPose& robotPose)
{
  robotPose.confidence = 1.0;
}

void teamComDefault(LocalRobotPose& localRobotPose)
{
  localRobotPose.confidence = 1.0;
}

void feedChainInputs(testsupport::ModuleHarness& harness)
{
  // FallState, HearMessage, LocalBallPos and LocalOtherRobots have no overload of their own, so
  // the empty template leaves them as they are.
  feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo, Gamestate, FallState, HearMessage, LocalRobotPose, LocalBallPos,
              LocalOtherRobots>(harness);
}

void setTime(testsupport::ModuleHarness& harness, int timeMs)
{
  FrameInfo& frameInfo = harness.fed<FrameInfo>();
  // Both fields carry the same instant and must change together: 1500 ms is 1.5 s.
  frameInfo.timeMs = timeMs;
  frameInfo.time = timeMs / 1000.0;
}

void passTime(testsupport::ModuleHarness& harness, int ms)
{
  setTime(harness, harness.fed<FrameInfo>().timeMs + ms);
}
