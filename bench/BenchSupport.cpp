/*
 * Checks that the allocation counter reacts, and builds a fixed, repeatable line-up of both teams
 * for the benchmarks.
 */
#include "BenchSupport.h"

#include <string>

#include "math/Common.h"
#include "modules/modeling/representations/OtherRobotsData.h"

namespace benchsupport
{
bool allocationCounterWorks()
{
  const std::size_t probe = benchAllocationCount();
  // 200 characters exceed the string's internal buffer, which forces a heap allocation.
  std::string text(200, 'x');
  benchmark::DoNotOptimize(text.data());
  return benchAllocationCount() != probe;
}

void fillFullTeams(OtherRobotsData& robots, int fallenOpponent)
{
  for(int i = 0; i < 10; ++i)
  {
    OtherRobotsData::Robot robot;
    // Skips 6: i = 4 gives 5, i = 5 gives 7.
    robot.unum = i < 5 ? i + 1 : i + 2;
    robot.pose = Pose2D(0.0, -13.0 + 2.2 * i, -8.0 + 1.7 * i);
    robot.upright = Vector3<>(0.0, 0.0, 0.5);
    robots.teammates.push_back(robot);
  }
  for(int i = 0; i < 11; ++i)
  {
    OtherRobotsData::Robot robot;
    robot.unum = i + 1;
    robot.pose = Pose2D(pi, 13.0 - 2.0 * i, 7.5 - 1.5 * i);
    // The default fallenOpponent of 0 matches no number, leaving all upright.
    robot.upright = Vector3<>(0.0, 0.0, robot.unum == fallenOpponent ? -0.5 : 0.5);
    robots.opponents.push_back(robot);
  }
}
} // namespace benchsupport
