#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(Striker)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerRole)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(LocalOtherRobots)
  PROVIDES(StrikerOutput)
END_MODULE

/**
 * The simpler striker role: a kick at the goal centre when the ball is near
 * the kick target or the opponent goal line, a panic kick past an opponent
 * that is close to the ball and the kicking line, otherwise dribbling towards
 * the kick target. Writes no decision code (it stays 0).
 */
class Striker : public StrikerBase
{
public:
  void update(StrikerOutput& output) override;

  /** The counter-clockwise angle from u to w in [0, 2pi) (single-precision arc cosine). */
  static float ccw(const Vector2<>& u, const Vector2<>& w);

  BehaviorHelper behaviorHelper;
  bool goalKickActive = false;

  /**
   * Panic-kick hysteresis, shared by every Striker of the program: one record
   * in the program's shared state.
   */
  struct PanicState
  {
    bool active = false;
    int side = 0; // rotation of the panic kick in steps of 0.4 rad: -1, 0 or 1
  };

private:
  /** The opponent nearest to the ball within the robot's view cone, seen from the ball. */
  struct Opponent
  {
    Vector2<> position{20.0, 20.0}; // m, field; far off the field when there is none
    float ballDistance = 100.f;     // m
    float robotDistance = 100.f;    // m
  };

  Vector2<> kickTarget() const;
  Opponent nearestOpponentAhead() const;
  void updateGoalKick(float ballToTarget);
  void requestGoalKick(SkillRequest& request) const;
  static bool nextPanic(bool panic, float lateral, float ballToOpponent, float approachDegrees);
  void requestPanicKick(const Vector2<>& target, const Opponent& opponent, PanicState& panic,
                        SkillRequest& request) const;
};
