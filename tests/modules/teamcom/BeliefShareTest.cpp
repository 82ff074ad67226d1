// Belief sharing in-process: what a robot chooses to send, and how it files
// what its teammates report into the team representations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "math/Common.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/teamcom/representations/TC_BeliefShareIn.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "modules/teamcom/representations/TC_BeliefShareOut.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "support/ModuleHarness.h"
#include "TeamComMessages.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
// One module provides all six representations, so what is heard and what is chosen for sending
// meet in the same instance.
const std::string configuration = "[main]\n"
                                  "BeliefShare TC_BeliefShareOut\n"
                                  "BeliefShare TeamRobotPose\n"
                                  "BeliefShare TeamBallPos\n"
                                  "BeliefShare TeamOtherRobots\n"
                                  "BeliefShare GoalieBallPos\n"
                                  "BeliefShare ReceivedBallPos\n";

// A test calls start() first, changes the fed inputs, then advances with cycle() or hear() and
// reads the outputs. Inputs keep their values from cycle to cycle until a test changes them.
class BeliefShareTest : public ::testing::Test
{
protected:
  void start(bool withPlayerRole = false, const std::string& config = "")
  {
    // Destroys the old harness before the next one is built. The assignment alone would build the
    // new one while the old one still lives, which matters for tests that call start() once per
    // case.
    harness.reset();
    harness = std::make_unique<ModuleHarness>(configuration);
    feedTeamCom<FieldDimensions, FrameInfo, PlayerInfo, Gamestate, FallState, LocalRobotPose, LocalBallPos,
                LocalOtherRobots, TeamComInfo, TC_BeliefShareIn>(*harness);
    // The own number. Tests tell the own robot chunk and its echo from teammates by this 4.
    harness->fed<PlayerInfo>().unum = 4;
    // Left unset by default, so that a test can run the module with no goalie known.
    if(withPlayerRole)
      harness->set<PlayerRole>();
    // Has to be on disk before init(), so that the settings are there however early the module
    // reads them.
    if(!config.empty())
      harness->writeFile("config/BeliefShare.cfg", config);
    ASSERT_TRUE(harness->init());
  }

  // One cycle in which `sender` is heard with these chunks (channel id already removed).
  void hear(const std::vector<const BitField*>& chunks, int sender, double error = 0.0)
  {
    harness->fed<TC_BeliefShareIn>().chunks.clear();
    // The list holds bare pointers and takes no ownership: the caller's chunks must live until the
    // cycle has run. The cast only satisfies the element type.
    for(const BitField* chunk : chunks)
      harness->fed<TC_BeliefShareIn>().chunks.push_back(const_cast<BitField*>(chunk));
    harness->fed<TeamComInfo>().sender = sender;
    harness->fed<TeamComInfo>().received = true;
    harness->fed<TeamComInfo>().error = error;
    cycle();
    // Ends the message after one cycle. Otherwise later cycle() calls would hear it again and
    // refresh the very values whose decay is tested. The sender and error stay as set, but
    // received is false.
    harness->fed<TC_BeliefShareIn>().chunks.clear();
    harness->fed<TeamComInfo>().received = false;
  }

  void cycle(int count = 1)
  {
    for(int i = 0; i < count; ++i)
    {
      // Time moves before the module runs, so a report heard in this cycle is stamped with the new
      // timeMs.
      passTime(*harness, 20);
      harness->runCycles(1);
    }
  }

  // Shows the latest cycle, so a test must look before it runs the next one.
  const std::vector<BitField*>& sent() const { return harness->get<TC_BeliefShareOut>()->chunks; }

  // The robot chunks sent this cycle.
  std::vector<RobotReport> sentRobots() const
  {
    std::vector<RobotReport> robots;
    // Size tells the kinds apart: a ball chunk has 23 bits, a robot chunk 17 plus the pose bits,
    // which is 17 + 12 + 4 = 33 by default. With other pose bits configured this finds no robots.
    for(const BitField* chunk : sent())
      if(chunk->size() == 33)
        robots.push_back(readRobotChunk(*chunk));
    return robots;
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(BeliefShareTest, BallIsSentWhileTheOwnViewIsBetter)
{
  start();
  // The rotation comes first. Turned by 90 degrees, the relative (3, 0) becomes (0, 3), and adding
  // (1, 2) gives (1, 5).
  harness->fed<LocalRobotPose>().pose = Pose2D(pi_2, 1.0, 2.0);
  harness->fed<LocalBallPos>().relativePos = Vector2<>(3.0, 0.0); // 3 m ahead, i.e. at (1, 5)

  struct Case
  {
    double poseConfidence;
    double ballConfidence;
    bool fallen;
    double sent; // 0: no ball chunk
  };
  // The confidence sent is the smaller of pose and ball confidence, not their product: 0.3 and 0.9
  // give 0.3, coded as 0.296875, where 0.27 would read 0.265625. The limit for sending lies
  // between 0.04 and 0.06, and 0.06 reads back as the smallest non-zero code.
  for(const Case& c : {Case{1.0, 0.04, false, 0.0}, Case{1.0, 0.06, false, 0.06640625},
                       Case{0.3, 0.9, false, 0.296875}, Case{0.04, 0.9, false, 0.0}, Case{1.0, 0.9, true, 0.0}})
  {
    SCOPED_TRACE(c.ballConfidence);
    harness->fed<LocalRobotPose>().confidence = c.poseConfidence;
    harness->fed<LocalBallPos>().confidence = c.ballConfidence;
    harness->fed<FallState>().fallen = c.fallen;
    cycle();
    ASSERT_FALSE(sent().empty());
    if(c.sent == 0.0)
    {
      // The list still holds the own robot's chunk, so the first entry exists and must be of the
      // other kind. When there is a ball chunk, it comes first.
      EXPECT_NE(sent()[0]->size(), 23);
      continue;
    }
    ASSERT_EQ(sent()[0]->size(), 23);
    const BallReport ball = readBallChunk(*sent()[0]);
    EXPECT_EQ(ball.confidence, c.sent);
    // Half a cell: with 8 bits per axis a cell is 31/256 m by 21/256 m, and a position reads back
    // as the middle of its cell.
    EXPECT_NEAR(ball.absPos.x, 1.0, 31.0 / 512.0);
    EXPECT_NEAR(ball.absPos.y, 5.0, 21.0 / 512.0);
  }

  // A teammate's better report holds the own ball back until it has decayed
  // below the own one: the n-th cycle compares with 0.625 * 0.95^(n-1), which
  // is below 0.5 from the sixth on.
  harness->fed<FallState>().fallen = false;
  // Resets what the last case left behind; a fallen robot would send no ball at all.
  harness->fed<LocalRobotPose>().confidence = 1.0;
  harness->fed<LocalBallPos>().confidence = 0.5;
  // 0.625 is 1.25 * 0.5 and fits the 4-bit mantissa exactly, so it can be compared without a
  // tolerance.
  const auto report = ballChunk(Vector2<>(-4.0, 1.0), 0.625);
  hear({report.get()}, 2);
  EXPECT_EQ(harness->get<TeamBallPos>()->confidence, 0.625);
  // The cycle inside hear() is the first one. 0.625 * 0.95^4 = 0.509 still holds the ball back in
  // the fifth, 0.625 * 0.95^5 = 0.484 lets it go in the sixth.
  int cycles = 1;
  while(sent()[0]->size() != 23)
  {
    cycle();
    // Bounds the loop in case the ball is never sent.
    ASSERT_LT(++cycles, 10);
  }
  EXPECT_EQ(cycles, 6);
}

TEST_F(BeliefShareTest, RobotsAreSentInOrderOfGain)
{
  start();
  harness->fed<LocalRobotPose>().pose = Pose2D(0.3, -2.0, 1.0);
  harness->fed<LocalRobotPose>().confidence = 0.8;
  // The entries numbered 0, 12 and -1 have the highest confidence, so they would come before the
  // real opponents if their numbers were accepted.
  harness->fed<LocalOtherRobots>().opponents = {
    robotRecord(2, Pose2D(0.0, 5.0, 5.0), 0.6), robotRecord(3, Pose2D(1.0, 6.0, 6.0), 0.6),
    robotRecord(0, Pose2D(), 0.9),              robotRecord(12, Pose2D(), 0.9),
    robotRecord(-1, Pose2D(), 0.9),             robotRecord(7, Pose2D(2.0, -5.0, -5.0), 0.5)};
  cycle();

  // Before the own pose has been heard back the own robot goes first; of two
  // opponents with equal gain the earlier one; numbers outside 1..11 never.
  std::vector<RobotReport> robots = sentRobots();
  // Opponent 3 ties with 2 and is left out altogether rather than put behind it: 7 follows
  // directly although its gain is lower.
  ASSERT_EQ(robots.size(), 3u);
  EXPECT_TRUE(robots[0].teammate);
  EXPECT_EQ(robots[0].number, 4);
  // 0.8 is 1.6 * 0.5; the mantissa step of 1/16 rounds 1.6 to 1.625, which gives 0.8125.
  EXPECT_EQ(robots[0].confidence, 0.8125);
  EXPECT_EQ(robots[0].fallDirection, 0);
  EXPECT_NEAR(robots[0].pose.translation.x, -2.0, 31.0 / 128.0);
  EXPECT_NEAR(robots[0].pose.translation.y, 1.0, 21.0 / 128.0);
  EXPECT_NEAR(robots[0].pose.rotation, 0.3, pi / 16.0);
  EXPECT_FALSE(robots[1].teammate);
  EXPECT_EQ(robots[1].number, 2);
  EXPECT_EQ(robots[2].number, 7);

  // A teammate reports opponent 2 more confidently: it is no longer sent, and
  // 3 (no longer tied) takes its place.
  const auto opponent = robotChunk(false, 2, 0.9375, 0, Pose2D(0.0, 5.0, 5.0));
  hear({opponent.get()}, 5);
  robots = sentRobots();
  ASSERT_EQ(robots.size(), 3u);
  EXPECT_EQ(robots[0].number, 4);
  EXPECT_EQ(robots[1].number, 3);
  EXPECT_EQ(robots[2].number, 7);

  // Once the own pose has been heard back, the own robot competes with its
  // confidence as gain.
  const auto echo = robotChunk(true, 4, 0.8125, 0, Pose2D(0.3, -2.0, 1.0));
  hear({echo.get()}, 4);
  // Lies between the 0.6 of opponent 3 and the 0.5 of opponent 7, so the own robot must land in
  // the middle.
  harness->fed<LocalRobotPose>().confidence = 0.55;
  cycle();
  robots = sentRobots();
  ASSERT_EQ(robots.size(), 3u);
  EXPECT_EQ(robots[0].number, 3);
  EXPECT_EQ(robots[1].number, 4);
  EXPECT_TRUE(robots[1].teammate);
  EXPECT_EQ(robots[2].number, 7);

  // Teammates this robot sees are never sent.
  harness->fed<LocalOtherRobots>().opponents.clear();
  harness->fed<LocalOtherRobots>().teammates = {robotRecord(6, Pose2D(), 1.0)};
  cycle();
  robots = sentRobots();
  ASSERT_EQ(robots.size(), 1u);
  EXPECT_EQ(robots[0].number, 4);
}

TEST_F(BeliefShareTest, FallenRobotSendsOnlyItself)
{
  start();
  harness->fed<FallState>().fallen = true;
  // Ball and opponent are both at full confidence, so nothing but the fall can keep them from
  // being sent.
  harness->fed<LocalBallPos>().confidence = 1.0;
  harness->fed<LocalOtherRobots>().opponents = {robotRecord(2, Pose2D(), 1.0)};
  for(int k = 0; k < 3; ++k)
  {
    cycle();
    const std::vector<RobotReport> robots = sentRobots();
    ASSERT_EQ(sent().size(), 1u);
    ASSERT_EQ(robots.size(), 1u);
    EXPECT_TRUE(robots[0].teammate);
    EXPECT_EQ(robots[0].number, 4);
    // A standing robot sends 0 here, so any other value also says that it lies.
    EXPECT_EQ(robots[0].fallDirection, 16);
  }
}

TEST_F(BeliefShareTest, ImplausibleMessagesAreNotFiled)
{
  const auto ball = ballChunk(Vector2<>(1.0, -2.0), 0.5);
  struct Case
  {
    double error;
    bool filed;
  };
  // Only an error above 0.3 m drops the frame; a negative one does not.
  for(const Case& c : {Case{0.31, false}, Case{5.0, false}, Case{-2.0, true}, Case{-0.31, true}, Case{0.3, true},
                       Case{-0.3, true}, Case{-0.2, true}, Case{0.0, true}})
  {
    SCOPED_TRACE(c.error);
    // A fresh module per case, so that a ball filed by one case cannot pass for the result of the
    // next.
    start();
    hear({ball.get()}, 3, c.error);
    EXPECT_EQ(harness->get<TeamBallPos>()->confidence, c.filed ? 0.5 : 0.0);
    EXPECT_EQ(harness->get<ReceivedBallPos>()->timeReceived[3], c.filed ? harness->fed<FrameInfo>().timeMs : -1);
  }
}

TEST_F(BeliefShareTest, BallReportsAreFiledByConfidenceAndSender)
{
  start(true);
  harness->fed<PlayerRole>().goalieNumber = 1;
  const auto high = ballChunk(Vector2<>(2.0, 3.0), 0.625);
  const auto low = ballChunk(Vector2<>(-5.0, -6.0), 0.5);

  hear({high.get()}, 3);
  const int firstTime = harness->fed<FrameInfo>().timeMs;
  // The reference is kept over several cycles and shows the current state after each one.
  const TeamBallPos& team = *harness->get<TeamBallPos>();
  EXPECT_EQ(team.confidence, 0.625);
  EXPECT_NEAR(team.absPos.x, 2.0, 31.0 / 512.0);
  EXPECT_NEAR(team.absPos.y, 3.0, 21.0 / 512.0);
  // A report carries the field position only; the relative one is not derived from it.
  EXPECT_EQ(team.relativePos, Vector2<>());
  cycle();
  EXPECT_EQ(team.confidence, 0.625 * 0.95);

  // A weaker report does not replace the team ball, but is the sender's
  // latest report.
  hear({low.get()}, 5);
  // The team ball stands at 0.625 * 0.95^2 = 0.564 in this cycle, still above the reported 0.5.
  EXPECT_DOUBLE_EQ(team.confidence, 0.625 * 0.95 * 0.95);
  const ReceivedBallPos& received = *harness->get<ReceivedBallPos>();
  EXPECT_EQ(received.timeReceived[3], firstTime);
  EXPECT_EQ(received.timeReceived[5], harness->fed<FrameInfo>().timeMs);
  EXPECT_EQ(received.ball[5].confidence, 0.5);
  EXPECT_NEAR(received.ball[5].absPos.x, -5.0, 31.0 / 512.0);
  EXPECT_EQ(received.timeReceived[1], -1);

  // The goalie's report is filed as such whatever its confidence.
  const GoalieBallPos& goalie = *harness->get<GoalieBallPos>();
  EXPECT_EQ(goalie.timeReceived, -1);
  hear({low.get()}, 1);
  EXPECT_EQ(goalie.timeReceived, harness->fed<FrameInfo>().timeMs);
  EXPECT_EQ(goalie.confidence, 0.5);
  EXPECT_NEAR(goalie.absPos.y, -6.0, 21.0 / 512.0);

  // A sender without a player number counts for the team ball only.
  const auto best = ballChunk(Vector2<>(0.0, 0.0), 0.9375);
  // 0.9375 beats the decayed team ball, so the report is seen to be used although its sender has
  // no slot.
  hear({best.get()}, 0);
  EXPECT_EQ(team.confidence, 0.9375);
  EXPECT_EQ(received.timeReceived[0], -1);
}

TEST_F(BeliefShareTest, WithoutPlayerRoleNoGoalieBall)
{
  start(false);
  const auto ball = ballChunk(Vector2<>(1.0, 1.0), 0.5);
  hear({ball.get()}, 1);
  EXPECT_EQ(harness->get<GoalieBallPos>()->timeReceived, -1);
  EXPECT_EQ(harness->get<TeamBallPos>()->confidence, 0.5);
}

TEST_F(BeliefShareTest, OwnPoseEchoedBack)
{
  start();
  cycle();
  const TeamRobotPose& team = *harness->get<TeamRobotPose>();
  // The starting value is far below any confidence that can be reported, so the first echo is
  // taken even with confidence 0. Decay shrinks it but keeps it negative.
  EXPECT_EQ(team.confidence, -99999.0);
  cycle();
  EXPECT_DOUBLE_EQ(team.confidence, -99999.0 * 0.95);

  const auto echo = robotChunk(true, 4, 0.0, 0, Pose2D(1.0, 3.0, -2.0));
  hear({echo.get()}, 4);
  EXPECT_EQ(team.confidence, 0.0);
  EXPECT_NEAR(team.pose.translation.x, 3.0, 31.0 / 128.0);
  EXPECT_NEAR(team.pose.rotation, 1.0, pi / 16.0);
  EXPECT_EQ(team.validity, 0.0);

  // Later echoes need a confidence above 0; they are filed as 0 again.
  const auto zero = robotChunk(true, 4, 0.0, 0, Pose2D(0.0, -3.0, 2.0));
  hear({zero.get()}, 4);
  EXPECT_NEAR(team.pose.translation.x, 3.0, 31.0 / 128.0);
  // Reads back as 0.0703125, above the stored 0. Since it is filed as 0 again, the next echo with
  // any confidence can replace it.
  const auto weak = robotChunk(true, 4, 0.07, 0, Pose2D(0.0, -3.0, 2.0));
  hear({weak.get()}, 4);
  EXPECT_NEAR(team.pose.translation.x, -3.0, 31.0 / 128.0);
  EXPECT_EQ(team.confidence, 0.0);
  // The echo is not a teammate.
  EXPECT_TRUE(harness->get<TeamOtherRobots>()->teammates.empty());
}

TEST_F(BeliefShareTest, RobotReportsFillTheTeamLists)
{
  start();
  const TeamOtherRobots& team = *harness->get<TeamOtherRobots>();
  const auto standing = robotChunk(true, 3, 0.5, 0, Pose2D(0.0, 4.0, 4.0));
  hear({standing.get()}, 3);
  ASSERT_EQ(team.teammates.size(), 1u);
  EXPECT_EQ(team.teammates[0].unum, 3);
  EXPECT_EQ(team.teammates[0].upright, Vector3<>(0.0, 0.0, 0.5));
  EXPECT_EQ(team.teammates[0].confidence, 0.5);
  EXPECT_NEAR(team.teammates[0].pose.translation.x, 4.0, 31.0 / 128.0);

  // Teammate 3 reporting itself lying, more confidently: only its upright
  // vector changes. Direction 16 is lying along +x.
  const auto lying = robotChunk(true, 3, 0.9, 16, Pose2D(0.0, -7.0, -7.0));
  hear({lying.get()}, 3);
  ASSERT_EQ(team.teammates.size(), 1u);
  EXPECT_NEAR(team.teammates[0].pose.translation.x, 4.0, 31.0 / 128.0);
  EXPECT_NEAR(team.teammates[0].upright.x, 0.5, 1e-12);
  EXPECT_NEAR(team.teammates[0].upright.y, 0.0, 1e-12);
  EXPECT_EQ(team.teammates[0].upright.z, 0.0);
  EXPECT_DOUBLE_EQ(team.teammates[0].confidence, 0.5 * 0.985);

  // The same report about an opponent replaces the whole record; direction 1
  // lies at -pi + pi/31.
  const auto opponentLying = robotChunk(false, 3, 0.9, 1, Pose2D(0.0, -7.0, -7.0));
  // Both expected angles fit 31 equal sectors from -pi, read at their middle: direction d gives (d
  // - 0.5) * 2 pi / 31 - pi, which is 0 for 16.
  hear({opponentLying.get()}, 3);
  ASSERT_EQ(team.opponents.size(), 1u);
  EXPECT_NEAR(team.opponents[0].pose.translation.x, -7.0, 31.0 / 128.0);
  EXPECT_NEAR(team.opponents[0].upright.x, 0.5 * std::cos(-pi + pi / 31.0), 1e-12);
  EXPECT_NEAR(team.opponents[0].upright.y, 0.5 * std::sin(-pi + pi / 31.0), 1e-12);
  EXPECT_EQ(team.opponents[0].confidence, 0.90625);

  // Teammate 3 lying as reported by someone else: the whole record.
  hear({lying.get()}, 5);
  ASSERT_EQ(team.teammates.size(), 1u);
  EXPECT_NEAR(team.teammates[0].pose.translation.x, -7.0, 31.0 / 128.0);
  EXPECT_EQ(team.teammates[0].confidence, 0.90625);

  // Numbers 0 and 12..15 are dropped.
  const auto zero = robotChunk(true, 0, 1.0, 0, Pose2D());
  const auto twelve = robotChunk(false, 12, 1.0, 0, Pose2D());
  const auto fifteen = robotChunk(true, 15, 1.0, 0, Pose2D());
  hear({zero.get(), twelve.get(), fifteen.get()}, 5);
  EXPECT_EQ(team.teammates.size(), 1u);
  EXPECT_EQ(team.opponents.size(), 1u);
}

TEST_F(BeliefShareTest, ReportsAgeOut)
{
  start();
  const auto teammate = robotChunk(true, 6, 1.0, 0, Pose2D());
  const auto opponent = robotChunk(false, 6, 1.0, 0, Pose2D());
  hear({teammate.get(), opponent.get()}, 6);
  int teammateCycles = 0, opponentCycles = 0;
  const TeamOtherRobots& team = *harness->get<TeamOtherRobots>();
  for(int k = 0; k < 400; ++k)
  {
    // Counts before the cycle runs, so the first pass sees the state right after hearing.
    teammateCycles += static_cast<int>(team.teammates.size());
    opponentCycles += static_cast<int>(team.opponents.size());
    cycle();
  }
  // Both counts match a drop below 0.01. Teammates fade by 0.985 a cycle: 0.985^304 = 0.0101 is
  // kept, 0.985^305 = 0.00996 is not. The 90 fits 0.95 a cycle, with 0.95^89 = 0.0104 and 0.95^90
  // = 0.0099.
  EXPECT_EQ(teammateCycles, 305);
  EXPECT_EQ(opponentCycles, 90);
}

TEST_F(BeliefShareTest, SmallPoseChunksReadAsBothKinds)
{
  // With 3 + 3 pose bits a robot chunk has the ball chunk's 23 bits.
  start(false, "bitsPoseRotation=3\nbitsPoseTranslation=3\n");
  // Rules out a ball chunk, so the one 23-bit chunk sent is the own robot's.
  harness->fed<LocalBallPos>().confidence = 0.0;
  cycle();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0]->size(), 23);

  const auto chunk = robotChunk(false, 9, 0.5, 0, Pose2D(), 3, 3);
  hear({chunk.get()}, 2);
  // One chunk is filed twice, since its size matches both kinds. The ball confidence comes from
  // bits with another meaning, hence no exact value.
  EXPECT_EQ(harness->get<TeamOtherRobots>()->opponents.size(), 1u);
  EXPECT_GT(harness->get<TeamBallPos>()->confidence, 0.0);
}

TEST_F(BeliefShareTest, PoseBitsOutsideTheirRangeFallBackToTheDefaults)
{
  // Captures start() and the first cycle together, so the messages are found whichever of the two
  // prints them.
  const std::string output = ModuleHarness::captureOutput([&] {
    start(false, "bitsPoseRotation=40\nbitsPoseTranslation=-3\n");
    cycle();
  });
  EXPECT_NE(output.find("BeliefShare: bitsPoseTranslation=-3 is outside 0..40, using 12\n"), std::string::npos)
    << output;
  EXPECT_NE(output.find("BeliefShare: bitsPoseRotation=40 is outside 0..16, using 4\n"), std::string::npos);
  ASSERT_FALSE(sent().empty());
  // The defaults give 17 + 12 + 4 bits. Robot chunks follow a ball chunk, so the last entry is a
  // robot in either case.
  EXPECT_EQ(sent().back()->size(), 33);
}
