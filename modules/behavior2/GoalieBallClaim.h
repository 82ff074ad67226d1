#pragma once

#include <vector>

#include "math/Vector2.h"
#include "modules/modeling/representations/OtherRobotsData.h"

/**
 * Whether the goalkeeper goes for the ball itself: every player's run is
 * aimed at where it would meet the nearest opponent's approach to the ball,
 * weighed by its length and by how far it turns away from the opponent goal;
 * the goalkeeper claims the ball when no teammate's run is cheaper.
 *
 * Field coordinates, m, own goal at negative x. Angles and costs are computed
 * in single precision so that players with the same view agree on ties.
 */
class GoalieBallClaim
{
public:
  /** `halfFieldLength` in m; `ball` and `self` in field coordinates. */
  static bool claims(const Vector2<>& ball, const Vector2<>& self, double halfFieldLength,
                     const std::vector<OtherRobotsData::Robot>& teammates,
                     const std::vector<OtherRobotsData::Robot>& opponents);

  /**
   * The point s along `d` from `o` at which a player at `p` is expected to
   * meet the opponent's approach: s is the first root in [0, 10) of
   * s^2 (F^2 - 1) - 2 F B cos(alpha) s + B^2 = 0 (F = |d|, B = |p - o|,
   * alpha the angle from d to p - o), capped at 5 m; for a unit d, as claims()
   * passes it, the point as far from the player as from the opponent. 1 m
   * ahead of the opponent when the player is behind it (|alpha| >= 90 deg);
   * `o` itself when the opponent stands (F <= 0.1), the player is within
   * 0.3 m of it or no root is positive.
   */
  static Vector2<> interceptPoint(const Vector2<>& p, const Vector2<>& o, Vector2<> d);

  /**
   * Cost of running from `p` to `t`: the distance, times 1 + 0.7 per radian
   * between the run and the way from `t` to a point 1 m behind the centre of
   * the opponent goal line.
   */
  static float runCost(const Vector2<>& p, const Vector2<>& t, double halfFieldLength);

  /** Counter-clockwise angle from `w` to `v` in [0, 2 pi), single precision. */
  static float angleFromTo(const Vector2<>& w, const Vector2<>& v);
};
