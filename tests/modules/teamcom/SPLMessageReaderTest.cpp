// The reader of the standard fields: teammates' last standard messages into
// the team representations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Common.h"
#include "modules/teamcom/SPLMessageReader.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedSPLMessages.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "support/ModuleHarness.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
const char* const readerConfiguration = "[main]\n"
                                        "SPLMessageReader TeamRobotPose\n"
                                        "SPLMessageReader TeamBallPos\n"
                                        "SPLMessageReader TeamOtherRobots\n"
                                        "SPLMessageReader GoalieBallPos\n";

class Reader : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(readerConfiguration);
    feedTeamCom<FrameInfo, PlayerInfo, Gamestate, FieldDimensions, ReceivedSPLMessages>(*harness);
    harness->fed<PlayerInfo>().unum = 1;
    harness->fed<PlayerInfo>().teamNumber = 5;
    ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  }

  // A message in `slot` received in the next cycle: player `slot` of team 5 at (x, y) mm, rotation a.
  StandardMessage& report(int slot, float x, float y, float a = 0.f)
  {
    StandardMessage& m = harness->fed<ReceivedSPLMessages>().messages[slot];
    m = StandardMessage();
    m.playerNum = static_cast<std::uint8_t>(slot);
    m.teamNum = 5;
    m.fallen = 0;
    m.pose[0] = x;
    m.pose[1] = y;
    m.pose[2] = a;
    harness->fed<ReceivedSPLMessages>().receiveTimes[slot] = harness->fed<FrameInfo>().timeMs + 20;
    return m;
  }

  void cycle()
  {
    passTime(*harness, 20);
    harness->runCycles(1);
  }

  const TeamBallPos& ball() { return *harness->get<TeamBallPos>(); }
  const TeamOtherRobots& robots() { return *harness->get<TeamOtherRobots>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(Reader, ABallSeen33MsAgoHasConfidence095)
{
  StandardMessage& m = report(2, 0.f, 0.f);
  m.ballAge = 33.f;
  m.ball[0] = 1000.f;
  cycle();
  EXPECT_NEAR(ball().confidence, 0.95, 1e-9);
  EXPECT_NEAR(ball().absPos.x, 1.0, 1e-9);
  EXPECT_NEAR(ball().absPos.y, 0.0, 1e-9);
  EXPECT_EQ(ball().relativePos, Vector2<>());

  // Rotated and shifted into field coordinates; an older report is weaker.
  StandardMessage& turned = report(3, 1000.f, 2000.f, static_cast<float>(pi_2));
  turned.ballAge = 1000.f;
  turned.ball[0] = 500.f;
  cycle();
  EXPECT_NEAR(ball().confidence, 0.95 * 0.95, 1e-9) << "the first ball, aged one cycle";
  harness->fed<ReceivedSPLMessages>().receiveTimes[3] = 0;
  harness.reset();
  SetUp();
  StandardMessage& alone = report(3, 1000.f, 2000.f, static_cast<float>(pi_2));
  alone.ballAge = 1000.f;
  alone.ball[0] = 500.f;
  cycle();
  EXPECT_NEAR(ball().confidence, std::pow(0.95, 1000.0 / 33.0), 1e-6);
  EXPECT_NEAR(ball().absPos.x, 1.0, 1e-6);
  EXPECT_NEAR(ball().absPos.y, 2.5, 1e-6);
}

TEST_F(Reader, WithoutBallInformationNoBallAndNoGoalie)
{
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  report(4, -14000.f, 0.f).ballAge = -1.f;
  cycle();
  EXPECT_EQ(ball().confidence, 0.0);
  EXPECT_EQ(harness->module<SPLMessageReader>()->getGoalieNumber(), 0);
}

TEST_F(Reader, TheGoalieIsWhoStandsInThePenaltyAreaAtKickOff)
{
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  StandardMessage& m = report(4, -14000.f, 500.f);
  m.ballAge = 100.f;
  m.ball[0] = 2000.f;
  cycle();
  EXPECT_EQ(harness->module<SPLMessageReader>()->getGoalieNumber(), 4);
  const GoalieBallPos& goalieBall = *harness->get<GoalieBallPos>();
  EXPECT_EQ(goalieBall.timeReceived, harness->fed<FrameInfo>().timeMs);
  EXPECT_NEAR(goalieBall.absPos.x, -12.0, 1e-6);

  // Later reports, outside kick-off, still count as the goalie's while near the goal.
  harness->fed<Gamestate>().playmodeInt = playOn;
  report(4, -13500.f, 0.f).ballAge = 0.f;
  cycle();
  EXPECT_EQ(harness->get<GoalieBallPos>()->timeReceived, harness->fed<FrameInfo>().timeMs);
  const int lastGoalieTime = harness->fed<FrameInfo>().timeMs;
  report(4, -12000.f, 0.f).ballAge = 0.f; // 3 m from the goal centre
  cycle();
  EXPECT_EQ(harness->module<SPLMessageReader>()->getGoalieNumber(), 0);
  EXPECT_EQ(harness->get<GoalieBallPos>()->timeReceived, lastGoalieTime);

  // Outside the penalty area at kick-off: not the goalie.
  harness->fed<Gamestate>().playmodeInt = oppKickOff;
  report(6, -12000.f, 0.f).ballAge = 0.f;
  cycle();
  EXPECT_EQ(harness->module<SPLMessageReader>()->getGoalieNumber(), 0);
}

TEST_F(Reader, TeammatesOpponentsAndTheOwnEcho)
{
  report(3, 1000.f, 2000.f, 0.5f);
  StandardMessage& opponent = report(4, 1000.f, 2000.f, 0.5f);
  opponent.teamNum = 9;
  report(1, 3000.f, 0.f, 1.f); // this robot itself
  cycle();
  ASSERT_EQ(robots().teammates.size(), 1u);
  const OtherRobotsData::Robot& mate = robots().teammates[0];
  EXPECT_EQ(mate.unum, 3);
  EXPECT_NEAR(mate.pose.translation.x, 1.0, 1e-6);
  EXPECT_NEAR(mate.pose.rotation, 0.5, 1e-6);
  EXPECT_EQ(mate.upright, Vector3<>(0.0, 0.0, 0.5));
  EXPECT_EQ(mate.confidence, 1.0);
  ASSERT_EQ(robots().opponents.size(), 1u);
  const OtherRobotsData::Robot& opp = robots().opponents[0];
  EXPECT_NEAR(opp.pose.translation.x, -1.0, 1e-6);
  EXPECT_NEAR(opp.pose.translation.y, -2.0, 1e-6);
  EXPECT_NEAR(opp.pose.rotation, 0.5 + pi, 1e-6);
  const TeamRobotPose& echo = *harness->get<TeamRobotPose>();
  EXPECT_NEAR(echo.pose.translation.x, 3.0, 1e-6);
  EXPECT_EQ(echo.confidence, 0.0);
  EXPECT_EQ(echo.validity, 0.0);

  // A fallen teammate keeps its pose; only the upright vector changes.
  cycle(); // nothing new: the record fades below 1
  StandardMessage& fallen = report(3, 5000.f, 5000.f, 0.f);
  fallen.fallen = 1;
  cycle();
  ASSERT_EQ(robots().teammates.size(), 1u);
  EXPECT_NEAR(robots().teammates[0].pose.translation.x, 1.0, 1e-6);
  EXPECT_EQ(robots().teammates[0].upright, Vector3<>(0.5, 0.0, 0.0));
  EXPECT_NEAR(robots().teammates[0].confidence, 0.985 * 0.985, 1e-9);
}

TEST_F(Reader, ATeammateFadesOutAfter304Cycles)
{
  report(3, 0.f, 0.f);
  cycle();
  harness->fed<ReceivedSPLMessages>().receiveTimes[3] = 0;
  for(int k = 0; k < 304; ++k)
    cycle();
  EXPECT_EQ(robots().teammates.size(), 1u);
  cycle();
  EXPECT_TRUE(robots().teammates.empty());
}

TEST_F(Reader, SlotZeroGivesItsBallButNoRobotAndNotANumber)
{
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  StandardMessage& m = report(0, -14000.f, 0.f);
  m.ballAge = 0.f;
  StandardMessage& notANumber = report(5, std::nanf(""), 0.f);
  notANumber.ballAge = 0.f;
  cycle();
  EXPECT_EQ(ball().confidence, 1.0);
  EXPECT_NEAR(ball().absPos.x, -14.0, 1e-6);
  EXPECT_TRUE(robots().teammates.empty());
  EXPECT_EQ(harness->get<GoalieBallPos>()->timeReceived, -1);
}
