#include "modules/behavior2/BlockOpponent.h"

#include <algorithm>
#include <cmath>

#include "math/Vector2.h"

namespace
{
// The opponent penalty area, with its inner edge in single precision as the
// field dimensions are kept.
bool inOppPenaltyArea(const FieldDimensions& field, const Vector2<>& p)
{
  const float penaltyAreaFront = field.halfFieldLength - field.penaltyAreaDepth;
  return std::abs(p.y) < field.halfPenaltyAreaWidth && p.x > penaltyAreaFront;
}

constexpr double farAheadOfBall = 3.0;     // m: an own player this far ahead of the ball counts as ahead
constexpr int minPlayersAhead = 2;
constexpr int maxPlayersAhead = 4;
constexpr double blockWindowAhead = 6.0;   // m: opponents up to this far ahead of the ball are blocked
constexpr double blockWindowBehind = 1.0;  // m: and up to this far behind it
constexpr float minOpponentToBall = 2.0f;  // m: nearer opponents are the striker's business
constexpr double blockPointDistance = 0.5; // m from the opponent towards the ball
constexpr float coverRadius = 0.8f;        // m: a teammate this near the block point covers it
constexpr float maxBlockDistance = 6.f;    // m: farther block points are not worth the run
constexpr float maxApproach = 0.6f;        // m towards the ball from the opponent
} // namespace

int BlockOpponent::countPlayersAhead(double ballX)
{
  // Own players far ahead of the ball, as the teammates report them; this
  // robot counts with the pose they echo back.
  const int ownNumber = getPlayerInfo()->unum;
  int ahead = 0;
  for(const OtherRobotsData::Robot& mate : getTeamOtherRobots()->teammates)
    if(mate.unum != ownNumber && mate.pose.translation.x > ballX + farAheadOfBall)
      ++ahead;
  if(getTeamRobotPose()->pose.translation.x > ballX + farAheadOfBall)
    ++ahead;
  return ahead;
}

bool BlockOpponent::covered(const Vector2<>& blockPoint, float own)
{
  // A teammate already standing at the block point, nearer than this robot, covers it.
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
  {
    const float d = static_cast<float>((blockPoint - mate.pose.translation).abs());
    if(d < own && d < coverRadius)
      return true;
  }
  return false;
}

const OtherRobotsData::Robot* BlockOpponent::chooseOpponent(const Vector2<>& ball, float& best)
{
  const FieldDimensions& field = *getFieldDimensions();
  const Vector2<>& self = getRobotPose()->pose.translation;
  best = -1.f; // distance from this robot to the chosen block point; negative: none
  const OtherRobotsData::Robot* chosen = nullptr;
  for(const OtherRobotsData::Robot& opponent : getOtherRobots()->opponents)
  {
    const Vector2<>& o = opponent.pose.translation;
    const float toBall = static_cast<float>((ball - o).abs());
    if(!(o.x < ball.x + blockWindowAhead && o.x > ball.x - blockWindowBehind &&
         (toBall > minOpponentToBall || inOppPenaltyArea(field, o))))
      continue;
    const Vector2<> blockPoint = towards(o, ball, blockPointDistance);
    const float own = static_cast<float>((blockPoint - self).abs());
    if(covered(blockPoint, own))
      continue;
    if(best < 0.f || best > own)
    {
      chosen = &opponent;
      best = own;
    }
  }
  return chosen;
}

void BlockOpponent::update(BlockPosition& blockPosition)
{
  const Vector2<>& ball = getBallPos()->absPos;
  blockPosition.playersAhead = std::clamp(countPlayersAhead(ball.x), minPlayersAhead, maxPlayersAhead);

  float best;
  const OtherRobotsData::Robot* chosen = chooseOpponent(ball, best);
  // Nothing chosen, standing on the block point already, or too far to get there.
  if(!chosen || !(best > 0.f) || !(best < maxBlockDistance))
  {
    blockPosition.active = false;
    return;
  }
  const Vector2<>& o = chosen->pose.translation;
  blockPosition.position =
    inOppPenaltyArea(*getFieldDimensions(), o) ? o : towards(o, ball, std::min(best, maxApproach));
  blockPosition.active = true;
}

MAKE_MODULE(BlockOpponent)
