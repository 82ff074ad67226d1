// Belief combination: the robot's own beliefs unless the team's are clearly
// better, in robot-relative and field coordinates alike.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Common.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "support/ModuleHarness.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"
#include "TeamComFeed.h"

using testsupport::ModuleHarness;

namespace
{
/** The combinator fed the local beliefs and the team's robots, and with `teamBeliefs` the team's pose and ball. */
std::unique_ptr<ModuleHarness> startWith(bool teamBeliefs)
{
  auto harness = std::make_unique<ModuleHarness>("[main]\n"
                                                 "BeliefCombinator RobotPose\n"
                                                 "BeliefCombinator BallPos\n"
                                                 "BeliefCombinator OtherRobots\n");
  feedTeamCom<LocalRobotPose, LocalBallPos, LocalOtherRobots, TeamOtherRobots>(*harness);
  if(teamBeliefs)
    feedTeamCom<TeamRobotPose, TeamBallPos>(*harness);
  EXPECT_TRUE(harness->init());
  return harness;
}
} // namespace

TEST(BeliefCombinator, PoseIsTheMoreConfidentOne)
{
  auto harness = startWith(true);
  RobotPoseData& local = harness->fed<LocalRobotPose>();
  RobotPoseData& team = harness->fed<TeamRobotPose>();
  local.pose = Pose2D(0.1, 1.0, 2.0);
  team.pose = Pose2D(-0.2, -3.0, 4.0);
  team.validity = 0.7;
  struct Case
  {
    double local;
    double team;
    bool teamTaken;
  };
  for(const Case& c : {Case{0.5, 0.0, false}, Case{-1.0, 0.0, true}, Case{0.3, 0.3, false},
                       Case{std::nan(""), 0.0, true}, Case{0.5, std::nan(""), true}})
  {
    SCOPED_TRACE(std::to_string(c.local) + " " + std::to_string(c.team));
    local.confidence = c.local;
    team.confidence = c.team;
    harness->runCycles(1);
    const RobotPose& pose = *harness->get<RobotPose>();
    EXPECT_EQ(pose.pose, c.teamTaken ? team.pose : local.pose);
    EXPECT_EQ(pose.validity, c.teamTaken ? 0.7 : 0.0);
  }

  // Without a team pose in the process, always the own one.
  harness.reset(); // one controller at a time
  harness = startWith(false);
  harness->fed<LocalRobotPose>().confidence = -5.0;
  harness->fed<LocalRobotPose>().pose = Pose2D(0.1, 1.0, 2.0);
  harness->runCycles(1);
  EXPECT_EQ(harness->get<RobotPose>()->pose, harness->fed<LocalRobotPose>().pose);
  EXPECT_EQ(harness->get<RobotPose>()->confidence, -5.0);
}

TEST(BeliefCombinator, BallIsTheTeamsOnlyWhileTheOwnIsBarelySeen)
{
  auto harness = startWith(true);
  BallPosData& localBall = harness->fed<LocalBallPos>();
  BallPosData& teamBall = harness->fed<TeamBallPos>();
  harness->fed<LocalRobotPose>().pose = Pose2D(pi_2, 1.0, 1.0);
  teamBall.absPos = Vector2<>(1.0, 4.0); // 3 m ahead of the robot
  struct Case
  {
    double local;         // confidence of the own ball
    double distance;      // m, of the own ball
    double team;          // confidence of the team ball
    double poseConfidence;
    bool teamTaken;
    double confidence;
  };
  for(const Case& c : {Case{0.05, 0.3, 0.5, 1.0, false, 0.05},  // near and still somewhat seen
                       Case{0.005, 0.3, 0.5, 1.0, true, 0.5},   // near but not seen
                       Case{0.05, 0.6, 0.5, 1.0, true, 0.5},    // barely seen, farther away
                       Case{0.11, 5.0, 0.9, 1.0, false, 0.11},  // seen
                       Case{0.1, 5.0, 0.9, 1.0, true, 0.9},
                       Case{0.0, 5.0, 0.009, 1.0, false, 0.0},  // the team barely knows either
                       Case{0.0, 5.0, 0.01, 1.0, true, 0.01},
                       Case{0.0, 5.0, 0.9, 0.4, true, 0.4}})    // no more certain than the own pose
  {
    SCOPED_TRACE(std::to_string(c.local) + " at " + std::to_string(c.distance) + ", team " +
                 std::to_string(c.team));
    localBall.confidence = c.local;
    localBall.relativePos = Vector2<>(c.distance, 0.0);
    localBall.velocity = Vector2<>(0.25, 0.0);
    teamBall.confidence = c.team;
    harness->fed<LocalRobotPose>().confidence = c.poseConfidence;
    harness->runCycles(1);
    const BallPos& ball = *harness->get<BallPos>();
    EXPECT_DOUBLE_EQ(ball.confidence, c.confidence);
    if(c.teamTaken)
    {
      EXPECT_EQ(ball.absPos, teamBall.absPos);
      EXPECT_NEAR(ball.relativePos.x, 3.0, 1e-12);
      EXPECT_NEAR(ball.relativePos.y, 0.0, 1e-12);
      EXPECT_EQ(ball.velocity, Vector2<>());
    }
    else
    {
      EXPECT_EQ(ball.relativePos, localBall.relativePos);
      EXPECT_NEAR(ball.absPos.x, 1.0, 1e-12);
      EXPECT_NEAR(ball.absPos.y, 1.0 + c.distance, 1e-12);
      EXPECT_EQ(ball.velocity, localBall.velocity);
    }
  }

  // Without a team ball in the process, always the own one.
  harness.reset(); // one controller at a time
  harness = startWith(false);
  harness->runCycles(1);
  EXPECT_EQ(harness->get<BallPos>()->confidence, 0.0);
}

TEST(BeliefCombinator, RobotsAreMergedByNumberAndKind)
{
  auto harness = startWith(true);
  OtherRobotsData& local = harness->fed<LocalOtherRobots>();
  OtherRobotsData& team = harness->fed<TeamOtherRobots>();
  local.teammates = {robotRecord(3, Pose2D(0.0, 1.0, 1.0), 0.4), robotRecord(11, Pose2D(0.0, 2.0, 2.0), 0.5),
                     robotRecord(5, Pose2D(0.0, 9.0, 9.0), 0.8)};
  local.opponents = {robotRecord(0, Pose2D(0.0, 3.0, 3.0), 0.5), robotRecord(3, Pose2D(0.0, 4.0, 4.0), 0.3),
                     robotRecord(12, Pose2D(), 1.0)};
  team.teammates = {robotRecord(3, Pose2D(0.0, -1.0, -1.0), 0.6), robotRecord(5, Pose2D(0.0, -9.0, -9.0), 0.2),
                    robotRecord(7, Pose2D(0.0, 7.0, 7.0), 0.3), robotRecord(7, Pose2D(0.0, 7.5, 7.5), 0.9)};
  team.opponents = {robotRecord(-2, Pose2D(), 1.0), robotRecord(8, Pose2D(0.0, 8.0, 8.0), 0.2)};

  enum Kind
  {
    teammate,
    opponent
  };
  std::string output;
  harness->enableLog(true);
  output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  EXPECT_NE(output.find("[BeliefCombinator] bad unum (12)!\n"), std::string::npos) << output;
  EXPECT_NE(output.find("[BeliefCombinator] bad unum (-2)!\n"), std::string::npos) << output;

  const OtherRobots& robots = *harness->get<OtherRobots>();
  // Teammates: 3 from the team (more confident), 5 the own copy, the two team
  // reports of 7 unchecked against each other, then the stored 11.
  ASSERT_EQ(robots.teammates.size(), 5u);
  EXPECT_EQ(robots.teammates[0].pose.translation.x, -1.0);
  EXPECT_EQ(robots.teammates[1].pose.translation.x, 9.0);
  EXPECT_EQ(robots.teammates[2].unum, 7);
  EXPECT_EQ(robots.teammates[3].unum, 7);
  EXPECT_EQ(robots.teammates[4].unum, 11);
  // Opponents: 8 from the team, then the stored local ones in number order;
  // opponent 0 and teammate 11 are different robots.
  ASSERT_EQ(robots.opponents.size(), 3u);
  EXPECT_EQ(robots.opponents[0].unum, 8);
  EXPECT_EQ(robots.opponents[1].unum, 0);
  EXPECT_EQ(robots.opponents[2].unum, 3);
  EXPECT_EQ(robots.opponents[2].pose.translation.x, 4.0);

  // Two robots of one kind and number seen locally merge into the more
  // confident one (the first on a tie).
  local.teammates = {robotRecord(2, Pose2D(0.0, 1.0, 0.0), 0.5), robotRecord(2, Pose2D(0.0, 2.0, 0.0), 0.5)};
  local.opponents.clear();
  team.teammates.clear();
  team.opponents.clear();
  harness->runCycles(1);
  ASSERT_EQ(robots.teammates.size(), 1u);
  EXPECT_EQ(robots.teammates[0].pose.translation.x, 1.0);
  EXPECT_TRUE(robots.opponents.empty());
}
