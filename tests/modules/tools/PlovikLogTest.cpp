/*
 * Runs PlovikLog on hand-set inputs and compares the text file it leaves with exact expected
 * lines. A test calls start, changes fed values between calls of runCycles, and ends with
 * logLines, which stops the harness before it reads the file. Fed values persist from cycle to
 * cycle, so each expected line depends on what earlier steps set as well as on the latest change.
 */
#include "ToolsFeeds.h"

#include "modules/tools/PlovikLog.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
class PlovikLogTest : public ::testing::Test
{
protected:
  /** The log of player `unum`; init runs no cycle, so the first cycle sees the fed values set after it. */
  void start(int unum, const std::string& connectionConfig = "")
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"PlovikLog"}));
    feed<FrameInfo, PlayerInfo, Gamestate, FallState, SkillRequest, StrikerOutput, GoalieOutput, RobotPose, BallPos,
         OtherRobots>(*harness, fillDefaults);
    // The player number also selects the file, padded to two digits: 3 gives agent03.log and 11
    // gives agent11.log.
    harness->fed<PlayerInfo>().unum = unum;
    if(!connectionConfig.empty())
      harness->writeFile("config/SimSparkConnection.cfg", connectionConfig);
    ASSERT_TRUE(harness->init());
  }

  /** The log's lines after the module is gone (lines are not flushed one by one). */
  std::vector<std::string> logLines(const char* name = "agent03.log")
  {
    harness->stop();
    std::vector<std::string> result;
    std::istringstream in(harness->readFile(name));
    for(std::string line; std::getline(in, line);)
      result.push_back(line);
    return result;
  }

  static OtherRobotsData::Robot robot(int unum, double x, double y, double rotation)
  {
    OtherRobotsData::Robot r;
    r.unum = unum;
    // Pose2D takes the rotation first, while this helper takes it last, in the order the log
    // prints: robot(2, -4.0, 1.0, 0.5) appears as "own 2 -4 1 0.5".
    r.pose = Pose2D(rotation, x, y);
    return r;
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(PlovikLogTest, OneLinePerCycleIntoThePlayersFile)
{
  start(3, "robotType=2\n");
  harness->runCycles(1);

  harness->fed<Gamestate>().gametime = 12.5;
  harness->fed<Gamestate>().playmodeInt = playOn;
  harness->fed<SkillRequest>().skill = SkillRequest::moveToPos;
  // Rotation 0.5, x -1.25, y 2.0; the line shows them as x, y, rotation, after a 1 that marks the
  // move-to skill.
  harness->fed<SkillRequest>().moveToRequest.target = Pose2D(0.5, -1.25, 2.0);
  harness->fed<StrikerOutput>().decision = 4;
  harness->fed<GoalieOutput>().decision = 1;
  setFall(*harness, FallOrientation::fallenBackwards);
  harness->fed<RobotPose>().pose = Pose2D(-0.25, 1.0, -2.0);
  harness->fed<BallPos>().absPos = Vector2<>(3.0, 0.5);
  harness->fed<OtherRobots>().teammates = {robot(2, -4.0, 1.0, 0.5)};
  harness->fed<OtherRobots>().opponents = {robot(7, 5.0, -1.0, 3.0), robot(9, 1.0, 2.0, 0.0)};
  harness->runCycles(1);

  // Time, decisions, fall state, own pose and ball are left alone, so the third line must repeat
  // 12.50, "4 1" and the ball at 3.0, 0.5.
  harness->fed<SkillRequest>().skill = SkillRequest::getBall; // no move-to target then
  harness->fed<OtherRobots>().teammates.clear();
  harness->fed<OtherRobots>().opponents.clear();
  harness->fed<Gamestate>().playmodeInt = unknownPlayMode;
  harness->runCycles(1);

  const std::vector<std::string> lines = logLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "  0.00  0 BEFORE_KICKOFF   3 2 0    0.000000    0.000000   0.000000 0 0  "
                      "0     0.000000    0.000000   0.000000     0.000000    0.000000  ");
  // Spacing counts in these comparisons: numbers of own robots are padded to a fixed width, those
  // of opponents are not.
  EXPECT_EQ(lines[1], " 12.50  1 PLAYON   3 2 1   -1.250000    2.000000   0.500000 4 1  "
                      "1     1.000000   -2.000000  -0.250000     3.000000    0.500000  "
                      "own 2   -4.000000    1.000000   0.500000  "
                      "opp 7 5.000000 -1.000000 3.000000  opp 9 1.000000 2.000000 0.000000  ");
  // Skill 2 writes no target; without robots the line ends after the ball.
  EXPECT_EQ(lines[2], " 12.50 20 UNKNOWN   3 2 0    0.000000    0.000000   0.000000 4 1  "
                      "1     1.000000   -2.000000  -0.250000     3.000000    0.500000  ");
}

TEST_F(PlovikLogTest, PlayModeNames)
{
  // 0 and 19 have names of their own, while 20 and -1, just outside them, must both give the
  // fallback name.
  EXPECT_STREQ(PlovikLog::playModeName(0), "BEFORE_KICKOFF");
  EXPECT_STREQ(PlovikLog::playModeName(10), "GOALKICK_OPP");
  EXPECT_STREQ(PlovikLog::playModeName(19), "READY");
  EXPECT_STREQ(PlovikLog::playModeName(20), "UNKNOWN");
  EXPECT_STREQ(PlovikLog::playModeName(-1), "UNKNOWN");
}

TEST_F(PlovikLogTest, AnOverlongLineEndsTheLog)
{
  start(11);
  harness->runCycles(2);
  // About 50 characters per opponent: 300 of them do not fit into 10239.
  for(int i = 0; i < 300; ++i)
    harness->fed<OtherRobots>().opponents.push_back(robot(i, 1.0, 1.0, 0.0));
  harness->runCycles(1);
  harness->fed<OtherRobots>().opponents.clear();
  // The robots are gone, so these lines would fit again; they must still not appear, because the
  // log stays ended once a line was too long.
  harness->runCycles(2);
  const std::vector<std::string> lines = logLines("agent11.log");
  // Five cycles ran: two ordinary lines, then the notice in place of the overlong line, and
  // nothing for the last two.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "String buffer to short. Stop writing.");
}
