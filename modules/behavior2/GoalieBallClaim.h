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
   * Where a player at `p` (speed 1) meets an opponent leaving `o` along `d`
   * (|d| its relative speed): the first meeting distance in [0, 10) along
   * `d`, capped at 5 m; 1 m ahead of the opponent when the player is behind
   * it; `o` itself when the opponent stands (|d| <= 0.1), the player is
   * within 0.3 m of it or no meeting exists.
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
