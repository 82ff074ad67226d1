#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/GoalieOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "framework/LazyConfigValue.h"

MODULE(Goalie)
  REQUIRES(FieldDimensions)
  REQUIRES(PlayerRole)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  PROVIDES(GoalieOutput)
END_MODULE

/**
 * The goalkeeper: clears a ball near the own goal towards the opponent goal,
 * otherwise stands on the line from the own goal centre to the ball, a third
 * of the way out and at most 3 m from the goal, approaching that spot in steps
 * of at most 1.5 m. In penalty mode (configuration "penaltymode", read at
 * init) it clears only a ball in its penalty area and never leaves that area.
 *
 * Decisions (GoalieOutput::decision): 1 positioning, 3 clearing; 0 while not
 * the goalie or standing up.
 */
class Goalie : public GoalieBase
{
public:
  enum Decision
  {
    noDecision = 0,
    positioning = 1,
    goalShot = 2, // reserved for a reaction to a shot at the goal; not produced
    clearBall = 3
  };

  void init() override;
  void update(GoalieOutput& output) override;

  BehaviorHelper behaviorHelper;
  bool penaltyMode = false;

private:
  /** The ball is the goalie's to clear: in its penalty area in penalty mode, otherwise near the goal. */
  bool shouldClear(double ballToGoal);
  /** On the line from the goal centre to the ball, a step from the robot at most (m, field). */
  Vector2<> positionTarget();

  // Read only in the cycles that need them, so the configuration file lists
  // the keys the goalie has actually used.
  LazyConfigValue<double> alwaysGotoBallDistance{"alwaysGotoBallDistance", 2.0}; // m from the goal centre
  LazyConfigValue<double> maxGotoBallDistance{"maxGotoBallDistance", 5.0};       // m from the goal centre
  LazyConfigValue<double> halfToleranceDistance{"halfToleranceDistance", 2.0};   // m from the goal centre
  LazyConfigValue<double> maxDistanceToGoal{"maxDistanceToGoal", 3.0};           // m
  LazyConfigValue<double> maxWalkTargetDistance{"maxWalkTargetDistance", 1.5};   // m
};
