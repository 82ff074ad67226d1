// Two robots exchanging their beliefs through the whole team communication
// in-process. A module object runs in one process only, so the robots take
// turns in the harness: the first plays its cycles and its say texts are
// recorded; the second plays the same cycles hearing them (and, as the
// simulator returns a robot's own message, itself); then the first plays again
// hearing what the second said.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/Common.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "TeamComMessages.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
const std::string robotConfiguration =
  "[main]\n" + testsupport::teamComReceiveModules + testsupport::teamComSendModules;

struct Robot
{
  int unum = 0;
  Pose2D pose;
  BallPosData ball; // what it sees itself
};

// What a robot ends with after its cycles.
struct Beliefs
{
  std::vector<std::string> said; // per cycle, empty when silent
  TeamOtherRobots teamRobots;
  TeamRobotPose teamPose;
  TeamBallPos teamBall;
  BallPos ball;
};

constexpr int firstCycleMs = 2960;
constexpr int numOfCycles = 8;

// Runs `self` for numOfCycles cycles hearing in cycle k what `other` said in
// cycle k - 1 (the simulator delivers a message one cycle later) and its own
// text of cycle k - 1.
Beliefs play(const Robot& self, const Robot& other, const std::vector<std::string>& otherSaid)
{
  ModuleHarness harness(robotConfiguration);
  feedChainInputs(harness);
  harness.fed<PlayerInfo>().unum = self.unum;
  harness.fed<LocalRobotPose>().pose = self.pose;
  static_cast<BallPosData&>(harness.fed<LocalBallPos>()) = self.ball;

  Beliefs beliefs;
  EXPECT_TRUE(harness.init());
  for(int k = 0; k < numOfCycles; ++k)
  {
    setTime(harness, firstCycleMs + 20 * k);
    harness.fed<HearMessage>().messages.clear();
    if(k > 0 && !beliefs.said[static_cast<std::size_t>(k - 1)].empty())
      harness.fed<HearMessage>().messages.push_back(heardText(beliefs.said[static_cast<std::size_t>(k - 1)]));
    if(k > 0 && static_cast<int>(otherSaid.size()) >= k && !otherSaid[static_cast<std::size_t>(k - 1)].empty())
      harness.fed<HearMessage>().messages.push_back(
        heardText(otherSaid[static_cast<std::size_t>(k - 1)], heardDirection(self.pose, other.pose.translation)));
    harness.runCycles(1);
    const SayMessage& say = *harness.get<SayMessage>();
    beliefs.said.push_back(say.active ? say.message : std::string());
  }
  beliefs.teamRobots = *harness.get<TeamOtherRobots>();
  beliefs.teamPose = *harness.get<TeamRobotPose>();
  beliefs.teamBall = *harness.get<TeamBallPos>();
  beliefs.ball = *harness.get<BallPos>();
  return beliefs;
}

const OtherRobotsData::Robot* teammate(const TeamOtherRobots& robots, int number)
{
  for(const OtherRobotsData::Robot& robot : robots.teammates)
    if(robot.unum == number)
      return &robot;
  return nullptr;
}
} // namespace

TEST(TwoRobots, ExchangeTheirBeliefs)
{
  Robot a;
  a.unum = 2;
  a.pose = Pose2D(0.0, -3.0, 1.0);
  Robot b;
  b.unum = 3;
  b.pose = Pose2D(pi_2, 2.0, -2.0);
  b.ball.relativePos = Vector2<>(1.0, 0.0); // 1 m ahead of b: at (2, -1)
  b.ball.confidence = 0.9;

  const Beliefs aAlone = play(a, b, {});
  // Silent for the first 3 s, then every cycle while nobody else is heard.
  EXPECT_TRUE(aAlone.said[0].empty());
  EXPECT_TRUE(aAlone.said[2].empty());
  EXPECT_FALSE(aAlone.said[3].empty());
  EXPECT_FALSE(aAlone.said[4].empty());

  const Beliefs bHearingA = play(b, a, aAlone.said);
  const Beliefs aHearingB = play(a, b, bHearingA.said);

  // Each knows the other as a teammate, at its pose.
  const OtherRobotsData::Robot* aSeenByB = teammate(bHearingA.teamRobots, 2);
  ASSERT_TRUE(aSeenByB);
  EXPECT_NEAR(aSeenByB->pose.translation.x, -3.0, 31.0 / 128.0);
  EXPECT_NEAR(aSeenByB->pose.translation.y, 1.0, 21.0 / 128.0);
  EXPECT_NEAR(aSeenByB->pose.rotation, 0.0, pi / 16.0 + 1e-9); // half a 22.5-deg sector
  const OtherRobotsData::Robot* bSeenByA = teammate(aHearingB.teamRobots, 3);
  ASSERT_TRUE(bSeenByA);
  EXPECT_NEAR(bSeenByA->pose.translation.x, 2.0, 31.0 / 128.0);
  EXPECT_NEAR(bSeenByA->pose.translation.y, -2.0, 21.0 / 128.0);
  EXPECT_NEAR(bSeenByA->pose.rotation, pi_2, pi / 16.0 + 1e-9);
  EXPECT_EQ(teammate(aHearingB.teamRobots, 2), nullptr);

  // Each has heard its own pose back.
  EXPECT_EQ(bHearingA.teamPose.confidence, 0.0);
  EXPECT_NEAR(bHearingA.teamPose.pose.translation.x, 2.0, 31.0 / 128.0);
  EXPECT_EQ(aHearingB.teamPose.confidence, 0.0);
  EXPECT_NEAR(aHearingB.teamPose.pose.translation.x, -3.0, 31.0 / 128.0);

  // A sees no ball itself and acts on B's: 5 m ahead, 2 m to its right.
  EXPECT_NEAR(aHearingB.teamBall.absPos.x, 2.0, 31.0 / 512.0);
  EXPECT_NEAR(aHearingB.teamBall.absPos.y, -1.0, 21.0 / 512.0);
  EXPECT_GT(aHearingB.ball.confidence, 0.5);
  EXPECT_NEAR(aHearingB.ball.relativePos.x, 5.0, 31.0 / 512.0);
  EXPECT_NEAR(aHearingB.ball.relativePos.y, -2.0, 21.0 / 512.0);
  // B keeps its own ball.
  EXPECT_EQ(bHearingA.ball.confidence, 0.9);
}
