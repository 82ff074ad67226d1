#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SkillInputs.h"
#include "modules/skills/PathPlanning2.h"
#include "modules/skills/RRT/Line_Obstacle.h"
#include "modules/skills/RRT/Round_Obstacle.h"
#include "support/Sanitizers.h"

using skillstest::SkillHarness;
using testsupport::ModuleHarness;

namespace
{
/** Standard error into a temporary file while it lives. */
class ErrorCapture
{
public:
  ErrorCapture()
  {
    std::fflush(stderr);
    file = std::tmpfile();
    saved = dup(2);
    dup2(fileno(file), 2);
  }
  ~ErrorCapture() { finish(); }
  std::string finish()
  {
    if(saved >= 0)
    {
      std::fflush(stderr);
      dup2(saved, 2);
      close(saved);
      saved = -1;
      std::rewind(file);
      char buffer[4096];
      for(std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
        text.append(buffer, n);
      std::fclose(file);
    }
    return text;
  }

private:
  std::FILE* file = nullptr;
  int saved = -1;
  std::string text;
};

/** Resident set size of this process (kB). */
long residentKilobytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while(std::getline(status, line))
    if(line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return 0;
}

class PathPlanning2Test : public testing::Test
{
protected:
  void SetUp() override
  {
    in.playerInfo.unum = 1;
    harness = std::make_unique<SkillHarness>(in, "PathPlanning2 SafeWalkDirection");
    harness->feed<SkillRequest, SkillGetBallOutput, SkillKickOutput, SkillDribbleOutput, PlayerInfo, Gamestate,
                  RobotPose, BallPos, OtherRobots, FieldDimensions>();
    ASSERT_TRUE(harness->init());
  }

  /** Runs cycles and returns what they printed on standard output and standard error. */
  std::string run(int cycles)
  {
    ErrorCapture errors;
    std::string out = ModuleHarness::captureOutput([&] { harness->runCycles(cycles); });
    return out + errors.finish();
  }

  /** The obstacles the module builds for the current inputs, after one cycle. */
  PathPlanning2::ObstacleList obstacles()
  {
    run(1);
    PathPlanning2::ObstacleList list;
    harness->module<PathPlanning2>()->buildObstacles(list);
    return list;
  }

  std::vector<double> ballRadii(const PathPlanning2::ObstacleList& list) const
  {
    const Vector2<>& ball = in.ballPos.absPos;
    std::vector<double> radii;
    for(const auto& o : list)
      if(const auto* disc = dynamic_cast<const RRT::Round_Obstacle*>(o.get()))
        if(disc->x == ball.x && disc->y == ball.y)
          radii.push_back(disc->radius);
    return radii;
  }

  static int lineCount(const PathPlanning2::ObstacleList& list)
  {
    int n = 0;
    for(const auto& o : list)
      n += dynamic_cast<const RRT::Line_Obstacle*>(o.get()) != nullptr;
    return n;
  }

  const SafeWalkDirection& output() const { return *harness->get<SafeWalkDirection>(); }

  skillstest::Inputs in;
  std::unique_ptr<SkillHarness> harness;
};
} // namespace

TEST_F(PathPlanning2Test, OtherPlayersLeaveTheDirectionInactive)
{
  in.playerInfo.unum = 2;
  in.setBall(1.0, 2.0);
  in.otherRobots.teammates.push_back(skillstest::robotAt(1, 3.0, 3.0));
  EXPECT_EQ("", run(3));
  EXPECT_FALSE(output().active);
}

TEST_F(PathPlanning2Test, PlayerOneWalksTowardsTwoMetresBehindTheBall)
{
  in.robotPose.pose = Pose2D(0.3, -5.0, -1.0);
  in.setBall(1.0, 2.0);
  in.otherRobots.teammates.push_back(skillstest::robotAt(3, -2.0, 0.5));
  in.otherRobots.teammates.push_back(skillstest::robotAt(4, 4.0, -3.0));
  EXPECT_EQ("", run(2));
  ASSERT_TRUE(output().active);
  const MoveToRequest& request = output().moveToRequest;
  EXPECT_EQ(-1.0, request.target.translation.x);
  EXPECT_EQ(2.0, request.target.translation.y);
  EXPECT_EQ(0.0, request.target.rotation);
  EXPECT_EQ(-1.f, request.ballObstacleRadius);
  EXPECT_FALSE(request.active); // a fresh request: the move-to skill walks straight at the target
  EXPECT_FALSE(request.avoidObstacles);
  EXPECT_EQ(0.0, output().direction.x);
  EXPECT_EQ(0.0, output().direction.y);
}

TEST_F(PathPlanning2Test, StartInsideATeammatePolygonOrNoTeammatesChangeNothingPublished)
{
  in.setBall(1.0, 2.0);
  EXPECT_EQ("", run(2)); // no teammates: the field alone
  EXPECT_TRUE(output().active);
  // A teammate at this robot's own place: the start lies in a hole of the free space.
  in.otherRobots.teammates.push_back(skillstest::robotAt(5, 0.0, 0.0));
  EXPECT_EQ("", run(2));
  EXPECT_TRUE(output().active);
  EXPECT_EQ(-1.0, output().moveToRequest.target.translation.x);
}

TEST_F(PathPlanning2Test, BallObstacleGrowsWithTheTeammatesNearerToTheBall)
{
  in.setBall(5.0, 0.0); // 5 m from this robot
  auto& mates = in.otherRobots.teammates;
  EXPECT_TRUE(ballRadii(obstacles()).empty());
  mates.push_back(skillstest::robotAt(2, 4.0, 0.0));
  EXPECT_EQ(std::vector<double>{0.5}, ballRadii(obstacles()));
  mates.push_back(skillstest::robotAt(3, 6.0, 1.0));
  EXPECT_EQ(std::vector<double>{1.5}, ballRadii(obstacles()));
  in.gamestate.playmodeInt = oppFreeKick;
  EXPECT_EQ(std::vector<double>{1.7}, ballRadii(obstacles()));
}

TEST_F(PathPlanning2Test, OwnGoalKickClosesTheOwnPenaltyAreaForTargetsOutsideIt)
{
  FieldDimensions& field = in.fieldDimensions;
  field.fieldLength = 9.f;
  field.halfFieldLength = 4.5f;
  field.penaltyAreaDepth = 1.f; // the area ends at x = -3.5
  in.gamestate.playmodeInt = ownGoalKick;
  in.setBall(-1.0, 0.0); // target (-3, 0)
  EXPECT_EQ(6 + 4, lineCount(obstacles()));
  in.setBall(-2.0, 0.0); // target (-4, 0)
  EXPECT_EQ(6, lineCount(obstacles()));
  in.gamestate.playmodeInt = oppGoalKick;
  EXPECT_EQ(6 + 4, lineCount(obstacles()));
}

TEST_F(PathPlanning2Test, LyingRobotsAreWiderObstaclesAndThisRobotIsNeverInside)
{
  auto& opponents = in.otherRobots.opponents;
  opponents.push_back(skillstest::robotAt(3, 3.0, 0.0));
  opponents.back().upright.z = 0.1;
  opponents.push_back(skillstest::robotAt(4, -3.0, 0.0));
  opponents.push_back(skillstest::robotAt(5, 0.2, 0.0)); // shrunk to leave this robot outside
  in.otherRobots.teammates.push_back(skillstest::robotAt(1, 0.0, 0.0)); // this robot itself
  std::vector<double> radii;
  for(const auto& o : obstacles())
    if(const auto* disc = dynamic_cast<const RRT::Round_Obstacle*>(o.get()))
      radii.push_back(disc->radius);
  ASSERT_EQ(3u, radii.size());
  EXPECT_DOUBLE_EQ(0.6, radii[0]);
  EXPECT_DOUBLE_EQ(0.35, radii[1]);
  EXPECT_NEAR(0.199, radii[2], 1e-9);
}

TEST_F(PathPlanning2Test, TenThousandCyclesWithTenTeammatesStayQuietAndFlat)
{
  // Teammates in rows at one height would share corner heights up to the
  // 1e-8 m jitter, and now and then within the kernel's tolerance (a reported tie).
  for(int i = 0; i < 10; ++i)
    in.otherRobots.teammates.push_back(skillstest::robotAt(i + 2, -9.0 + 2.0 * i, (i % 2 ? 3.0 : -2.5) + 0.037 * i));
  in.setBall(2.3, 1.0); // the robot never shares the target's x (a reported tie of the portal order)
  std::string messages = run(500);
  const long before = residentKilobytes();
  const std::size_t heapBefore = testsupport::heapBytesInUse();
  for(int block = 0; block < 19; ++block)
  {
    // The robot and the teammates move a little every block, so the geometry changes.
    in.robotPose.pose.translation.x = -10.0 + block;
    for(auto& mate : in.otherRobots.teammates)
      mate.pose.translation.y += 0.01;
    messages += run(500);
  }
  const long after = residentKilobytes();
  const std::size_t heapAfter = testsupport::heapBytesInUse();
  EXPECT_EQ(std::string::npos, messages.find("This is an illegal event!"));
  EXPECT_EQ(0u, messages.size()) << messages.substr(0, 200);
  // Held heap: a leak of 20 bytes a cycle over the 9500 cycles measured exceeds this.
  EXPECT_LT(static_cast<long>(heapAfter) - static_cast<long>(heapBefore), 190000L)
    << "heap in use grew from " << heapBefore << " to " << heapAfter << " bytes";
  // The sanitizer's quarantine keeps freed blocks resident for a while: there only the heap counts.
  if(!testsupport::addressSanitized)
  {
    EXPECT_LT(after - before, 1024) << "resident memory grew from " << before << " kB to " << after << " kB";
  }
  EXPECT_TRUE(output().active);
}

TEST_F(PathPlanning2Test, VariantPlannersRunOnTheSituationsObstaclesAndOnNone)
{
  in.otherRobots.opponents.push_back(skillstest::robotAt(4, 2.03, 0.41));
  in.otherRobots.opponents.push_back(skillstest::robotAt(7, -3.4, -2.2));
  in.otherRobots.teammates.push_back(skillstest::robotAt(3, 5.1, 3.3));
  in.setBall(1.3, 0.7);
  PathPlanning2::ObstacleList situation = obstacles();
  ASSERT_EQ(3u + 6u, situation.size()); // three robots and the goal nets
  PathPlanning2& planner = *harness->module<PathPlanning2>();
  const Vector2<> start(-6.0, 0.3);
  const Vector2<> goal(6.5, -0.2);
  ErrorCapture errors;
  ModuleHarness::captureOutput([&] {
    for(const PathPlanning2::ObstacleList* list : {&situation, new PathPlanning2::ObstacleList()})
    {
      planner.planInObstacleWaypoints(start, goal, *list);
      planner.planInDelaunay(start, goal, *list);
      planner.planInVoronoiDual(start, goal, *list);
      if(list != &situation)
        delete list;
    }
  });
  EXPECT_EQ("", errors.finish());
  // The cycle still plans as before.
  EXPECT_EQ("", run(2));
  EXPECT_TRUE(output().active);
}
