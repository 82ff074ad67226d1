#pragma once

#include <array>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(TestBehavior)
  REQUIRES(FieldDimensions)
  REQUIRES(PlayerInfo)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  PROVIDES(SkillRequest)
  PROVIDES(BeamRequest)
END_MODULE

/**
 * A behaviour for walking tests: walks an endless closed course of waypoints
 * with one move-to request at a time, going on to the next waypoint once the
 * robot stands within 0.2 m of the current one with its heading within
 * 0.3 rad. The course is chosen by the first true key of "square", "lines",
 * "goalToGoal" and "complex"; the complex course is also written to
 * "/tmp/waypoints.txt" for plotting. A robot lying on its back or front is
 * made to stand up first. It never beams.
 */
class TestBehavior : public TestBehaviorBase
{
public:
  static constexpr int maxWaypoints = 64;
  static constexpr const char* waypointFile = "/tmp/waypoints.txt";

  TestBehavior();

  void init() override;
  void update(SkillRequest& skillRequest) override;
  void update(BeamRequest& beamRequest) override;

  int getWaypointCount() const { return waypointCount; }
  int getCurrentIndex() const { return currentIndex; }
  /** Entry i of the table: rotation in degrees, x and y in m (field coordinates). */
  const Pose2D& getWaypoint(int i) const { return waypoints[static_cast<std::size_t>(i)]; }

private:
  /** Copies the chosen course into the table; changes nothing when no course key is true. */
  void buildWaypoints();
  void setCourse(const Pose2D* course, int count);
  void buildLines();
  void buildGoalToGoal();
  void buildComplex();
  void writeWaypointFile() const;
  /** Advances the index when the robot has reached the current waypoint. */
  void checkWaypointReached();

  std::array<Pose2D, maxWaypoints> waypoints{};
  int waypointCount = 0;
  int currentIndex = 0;

  ConfigValue<bool> square;
  ConfigValue<bool> lines;
  ConfigValue<bool> goalToGoal;
  ConfigValue<bool> complex;
};
