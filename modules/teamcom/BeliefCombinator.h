#pragma once

#include <array>

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

MODULE(BeliefCombinator)
  REQUIRES(LocalRobotPose)
  REQUIRES(LocalBallPos)
  REQUIRES(LocalOtherRobots)
  REQUIRES(TeamOtherRobots)
  REQUIRES_IF_PROVIDED(TeamBallPos)
  REQUIRES_IF_PROVIDED(TeamRobotPose)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(OtherRobots)
END_MODULE

/**
 * The beliefs the rest of the program acts on: the robot's own unless the
 * team's are clearly better, each expressed consistently in robot-relative
 * and field coordinates.
 *
 * - Pose: the team's when it is more confident than the own estimate.
 * - Ball: the team's only while the own ball is barely seen (confidence at
 *   most 0.1) and not seen close by (within 0.5 m with confidence above
 *   0.01), and the team reports one with confidence 0.01 or more.
 * - Robots: one entry per robot, seen and reported ones merged by player
 *   number and kind; of a robot both seen and reported the more confident
 *   copy is kept.
 */
class BeliefCombinator : public BeliefCombinatorBase
{
public:
  void execute() override;
  void update(RobotPose& robotPose) override;
  void update(BallPos& ballPos) override;
  void update(OtherRobots& otherRobots) override;

private:
  using Robot = OtherRobotsData::Robot;

  static constexpr int numOfPlayers = 12; // player numbers 0..11
  // Teammates in entries 0..11, opponents in 12..23: every number of either
  // kind has an entry of its own.
  static constexpr int numOfEntries = 2 * numOfPlayers;

  const RobotPoseData* chosenPose = nullptr; // this cycle's, from execute to the last update
  std::array<const Robot*, numOfEntries> table{};
};
