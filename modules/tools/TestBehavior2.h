#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "tools/geometry/ShortestPathFinder.h"
#include "tools/geometry/Subdivision.h"

MODULE(TestBehavior2)
  REQUIRES(PlayerInfo)
  REQUIRES(RobotPose)
  REQUIRES(OtherRobots)
  PROVIDES(SkillRequest)
  PROVIDES(BeamRequest)
END_MODULE

/**
 * Test bed of the path planner's geometry kernel. On player 1 it cuts a
 * nine-sided polygon around every teammate out of the field every cycle,
 * makes the free space monotone, triangulates it, searches the shortest path
 * from the robot to (9, 3) and draws every stage. The path steers nothing: the
 * request is always a slow backward walk, and it never beams.
 */
class TestBehavior2 : public TestBehavior2Base
{
public:
  using PointList = std::vector<std::unique_ptr<Vector2<>>>;

  ~TestBehavior2() override;

  void init() override;
  void update(SkillRequest& skillRequest) override;
  void update(BeamRequest& beamRequest) override;

  /** The path of the last planner run, goal first; empty before one or when none was found. */
  const std::vector<Vector2<>>& getPath() const { return path; }
  /** Entries of the last planner run's triangle list (one half-edge per connected piece of free space). */
  std::size_t getTriangleCount() const { return triangleCount; }

private:
  void plan();
  void draw(const Subdivision& free, const std::vector<PointPair>& diagonals) const;
  void drawLine(const char* name, int red, int green, int blue, float width, const Vector2<>& from,
                const Vector2<>& to) const;

  PointList fieldPoints;
  std::map<int, PointList> obstacles;                       // by running number, emptied after every run
  std::vector<std::unique_ptr<Subdivision>> intermediate;   // of one run
  std::vector<Vector2<>> path;
  std::size_t triangleCount = 0;
};
