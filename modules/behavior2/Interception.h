#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/InterceptPosition.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"

MODULE(Interception)
  REQUIRES(FieldDimensions)
  REQUIRES(PlayerInfo)
  REQUIRES(RobotPose)
  REQUIRES(OtherRobots)
  REQUIRES(BallPos)
  PROVIDES(InterceptPosition)
END_MODULE

/**
 * Predicts the line along which the opponent nearest the ball (among those
 * behind it as seen from the own goal) will kick it, and for this robot and
 * every teammate the point on that line it reaches before the ball. The
 * expected kick direction points from that opponent through the ball,
 * at most 45 degrees off the way to the own goal centre, and follows it
 * slowly. Field coordinates, m, own goal at negative x.
 */
class Interception : public InterceptionBase
{
public:
  void update(InterceptPosition& interceptPosition) override;

  /**
   * The point on the ray from `start` along `direction` (rad) that a robot at
   * `robot` reaches no later than a ball 1.2 times as fast as the robot, of
   * which the robot loses 0.2 m; at most 3 m along the ray and cut at the own
   * goal line and the side lines.
   */
  Vector2<> computeInterceptPoint(const Vector2<>& robot, const Vector2<>& start, double direction) const;
  /** The same for a ball `speedRatio` times as fast as the robot, which gains `offset` m. */
  Vector2<> computeInterceptPointGeneral(const Vector2<>& robot, const Vector2<>& start, double direction,
                                         double speedRatio, double offset) const;

  /** m: the farthest point along the kick line considered. */
  static constexpr double maxReach = 3.0;

private:
  /** Point at `s` m along the ray, cut at the own goal line and the side lines. */
  Vector2<> pointOnKickLine(const Vector2<>& start, double direction, double s) const;
  /** The expected kick direction of the opponent at `opponent` (rad, field). */
  double expectedKickDirection(const Vector2<>& opponent) const;
  /** The intercept point of a robot, or the ball when the point lies nearer to the opponent than the ball. */
  Vector2<> pointOrBall(const Vector2<>& robot, const Vector2<>& opponent) const;
  void updateIntercepting();

  int lastOpponent = 0;       // player number chosen in the last cycle, -1: none
  double kickDirection = 0.0; // rad, field; smoothed, not wrapped
  bool intercepting = false;  // this robot computes its own point
  bool opponentNearBall = false;
};
