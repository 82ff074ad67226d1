#include "modules/behavior2/BlockOpponent.h"

#include <algorithm>
#include <cmath>

namespace
{
// The point `length` m from `from` towards `to`; `from` itself when they coincide.
Vector2<> towards(const Vector2<>& from, const Vector2<>& to, double length)
{
  Vector2<> direction = to - from;
  direction.normalize(length); // leaves a zero vector alone
  return from + direction;
}
} // namespace

void BlockOpponent::update(BlockPosition& blockPosition)
{
  const FieldDimensions& field = *getFieldDimensions();
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<>& self = getRobotPose()->pose.translation;
  const int ownNumber = getPlayerInfo()->unum;

  // Own players far ahead of the ball, as the teammates report them; this
  // robot counts with the pose they echo back.
  int ahead = 0;
  for(const OtherRobotsData::Robot& mate : getTeamOtherRobots()->teammates)
    if(mate.unum != ownNumber && mate.pose.translation.x > ball.x + 3.0)
      ++ahead;
  if(getTeamRobotPose()->pose.translation.x > ball.x + 3.0)
    ++ahead;
  blockPosition.playersAhead = std::clamp(ahead, 2, 4);

  // The opponent penalty area, with its inner edge in single precision as the
  // field dimensions are kept.
  const float penaltyAreaFront = field.halfFieldLength - field.penaltyAreaDepth;
  const auto inOppPenaltyArea = [&](const Vector2<>& p) {
    return std::abs(p.y) < field.halfPenaltyAreaWidth && p.x > penaltyAreaFront;
  };

  float best = -1.f; // distance from this robot to the chosen block point; negative: none
  const OtherRobotsData::Robot* chosen = nullptr;
  for(const OtherRobotsData::Robot& opponent : getOtherRobots()->opponents)
  {
    const Vector2<>& o = opponent.pose.translation;
    const float toBall = static_cast<float>((ball - o).abs());
    if(!(o.x < ball.x + 6.0 && o.x > ball.x - 1.0 && (toBall > 2.0f || inOppPenaltyArea(o))))
      continue;
    const Vector2<> blockPoint = towards(o, ball, 0.5);
    const float own = static_cast<float>((blockPoint - self).abs());
    // A teammate already standing at the block point, nearer than this robot, covers it.
    bool covered = false;
    for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
    {
      const float d = static_cast<float>((blockPoint - mate.pose.translation).abs());
      if(d < own && d < 0.8f)
      {
        covered = true;
        break;
      }
    }
    if(covered)
      continue;
    if(best < 0.f || best > own)
    {
      chosen = &opponent;
      best = own;
    }
  }

  // Nothing chosen, standing on the block point already, or too far to get there.
  if(!chosen || !(best > 0.f) || !(best < 6.f))
  {
    blockPosition.active = false;
    return;
  }
  const Vector2<>& o = chosen->pose.translation;
  blockPosition.position = inOppPenaltyArea(o) ? o : towards(o, ball, std::min(best, 0.6f));
  blockPosition.active = true;
}

MAKE_MODULE(BlockOpponent)
