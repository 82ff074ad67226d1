#include "modules/behavior2/Formation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"
#include "framework/Logging.h"

namespace
{
constexpr double penaltyAreaClearance = 1.1; // first defender's distance from the goal, in penalty area depths
constexpr double defenderSpacingY = 0.5;     // m between the later defenders across the field
constexpr double defenderStepBack = 0.1;     // of the ball's distance to the goal, per defender
// Supporter line shift, in fractions of the half field width: a line of two
// shifts beyond narrowLineShift; a longer one beyond wideLineShift and returns
// to the centre inside wideLineReturn.
constexpr double narrowLineShift = 0.3;
constexpr double wideLineShift = 0.75;
constexpr double wideLineReturn = 0.5;
// A player that goes for the ball is beaten only by a teammate whose approach cost is
// lower by this much plus this share of its own.
constexpr float holdMargin = 0.3f;
constexpr float holdShare = 0.2f;
// Even so the comparison flickers: the role changed hands about 600 times a game in
// self-play, more than half of them back within half a second, and each change turns
// the robot towards another target (one that flickered so stood still for 6 s, 1.3 to
// 3 m from the ball). In play a change counts once it has held this many cycles.
constexpr int roleChangeCycles = 15;

// The supporter line's side (-1, 0 or 1) after the ball moved to ballY, with
// hysteresis; w is the half field width (m).
int nextLineSide(int side, int supporters, double ballY, double w)
{
  if(supporters < 2)
    side = -1;
  else if(supporters == 2)
  {
    if(side == 0 && ballY < -narrowLineShift * w)
      side = -1;
    else if(side == -1 && ballY > narrowLineShift * w)
      side = 0;
  }
  else if(side == 0)
  {
    if(ballY < -wideLineShift * w)
      side = -1;
    else if(ballY > wideLineShift * w)
      side = 1;
  }
  else if(side == -1 && ballY > -wideLineReturn * w)
    side = 0;
  else if(side == 1 && ballY < wideLineReturn * w)
    side = 0;
  return side;
}

double clampSymmetric(double value, double limit)
{
  // A negative limit (touchline distance wider than half the field) pins to 0.
  limit = std::max(limit, 0.0);
  return std::max(-limit, std::min(value, limit));
}
} // namespace

void Formation::init()
{
  numberOfBlocker = config.getInt("numberOfBlocker", 2);
  numberOfStrikerSupporter = config.getInt("numberOfStrikerSupporter", 3);
  if(numberOfBlocker < 0)
  {
    logging::info("Formation: numberOfBlocker %d is negative, using 0\n", numberOfBlocker);
    numberOfBlocker = 0;
  }
  if(numberOfStrikerSupporter < 0)
  {
    logging::info("Formation: numberOfStrikerSupporter %d is negative, using 0\n", numberOfStrikerSupporter);
    numberOfStrikerSupporter = 0;
  }
  currentBlockers = numberOfBlocker;
  // currentBlockers never exceeds numberOfBlocker, so the front list never grows.
  frontList.assign(static_cast<std::size_t>(numberOfStrikerSupporter + 1 + numberOfBlocker), Slot{-1, Vector2<>()});
}

void Formation::update(PlayerRole& playerRole)
{
  const FieldDimensions& field = *getFieldDimensions();
  const PlayerInfo& playerInfo = *getPlayerInfo();
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<>& self = getRobotPose()->pose.translation;
  const OtherRobots& others = *getOtherRobots();
  const bool playOn = getGamestate()->playmodeInt == PlayMode::playOn;
  const Vector2<> ownGoal(-field.halfFieldLength, 0.0);
  const int ownNumber = playerInfo.unum;

  // 1000 m: no opponent known.
  double nearestOpponent = 1000.0;
  for(const OtherRobotsData::Robot& opponent : others.opponents)
    nearestOpponent = std::min(nearestOpponent, (opponent.pose.translation - ball).abs());

  const int jersey = goalieJersey(config);
  for(int i = 0; i < PlayerInfo::numOfPlayerNumbers; ++i)
    if(playerInfo.unumMapping[static_cast<std::size_t>(i)] == jersey)
      playerRole.goalieNumber = i;

  const double ballToOwnGoal = (ball - ownGoal).abs();
  const bool secondStrikerAllowed =
    twoStrikers(config) && playOn && ownNumber != playerRole.goalieNumber && ballToOwnGoal > 4.0;

  if(ownNumber == -1) // not yet known: never goes for the ball
  {
    playerRole.closestToBall = false;
    changePendingCycles = 0;
    playedLastCycle = false;
  }
  else
  {
    const int better =
      countBetterTeammates(ball, self, others.teammates, others.opponents, playOn && playerRole.closestToBall);
    playerRole.closestToBall = settledClosestToBall(playerRole.closestToBall,
                                                    better == 0 || (better == 1 && secondStrikerAllowed), playOn);
  }

  if(ownNumber == playerRole.goalieNumber)
    // The goalie goes for the ball only in open play with no opponent near it.
    playerRole.roleInt = playOn && playerRole.closestToBall && nearestOpponent > 4.0 && nearestOpponent < 999.0
                           ? PlayerRole::striker
                           : PlayerRole::goalie;
  else if(!playerRole.closestToBall)
  {
    playerRole.roleInt = PlayerRole::supporter;
    if(!playOn)
      currentBlockers = numberOfBlocker;
    else
      adaptBlockers(ball);
    playerRole.pose = supporterPose();
  }
  else
    playerRole.roleInt = ballToOwnGoal < strikerActsAsGoalieRadius(config) && nearestOpponent < 8.0
                           ? PlayerRole::goalie
                           : PlayerRole::striker;
}

bool Formation::settledClosestToBall(bool wasClosest, bool closestNow, bool playOn)
{
  // Before play and in its first cycle the comparison holds as it is: the players
  // decided on it while they stood.
  const bool settled = !playOn || !playedLastCycle || closestNow == wasClosest;
  playedLastCycle = playOn;
  if(settled)
  {
    changePendingCycles = 0;
    return closestNow;
  }
  if(++changePendingCycles < roleChangeCycles)
    return wasClosest;
  changePendingCycles = 0;
  return closestNow;
}

void Formation::adaptBlockers(const Vector2<>& ball)
{
  // One blocker near the opponent goal line, up to three further back; the
  // metre between the thresholds keeps the last choice.
  const double h = getFieldDimensions()->halfFieldLength;
  if(ball.x > h - 2.0)
    currentBlockers = std::min(numberOfBlocker, 1);
  else if(ball.x < h - 3.0)
    currentBlockers = std::min(numberOfBlocker, 3);
}

int Formation::countBetterTeammates(const Vector2<>& ball, const Vector2<>& self,
                                    const std::vector<OtherRobotsData::Robot>& teammates,
                                    const std::vector<OtherRobotsData::Robot>& opponents, bool holding) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double h = field.halfFieldLength;

  // The opponent nearest the ball (within 100 m), else a point behind the
  // opponent goal; the players approach the ball on its far side from it.
  Vector2<> o(1.2 * h, 0.0);
  float best = 100.f;
  for(const OtherRobotsData::Robot& opponent : opponents)
  {
    const float d = static_cast<float>((opponent.pose.translation - ball).abs());
    if(d < best)
    {
      o = opponent.pose.translation;
      best = d;
    }
  }
  Vector2<> v = ball - o;
  v.normalize(); // stays zero when the opponent is at the ball
  const double ballFromOpponent = (ball - o).abs();
  const auto approachPoint = [&](const Vector2<>& position) {
    const Vector2<> p = interceptPoint(position, o, v);
    return (p - o).abs() < ballFromOpponent ? ball : p;
  };

  const float ownCost = ballApproachCost(self, approachPoint(self), ball);
  // The costs jump by a metre and more when the opponent nearest the ball changes, and
  // the views of the teammates' places change with every message heard. Compared
  // bare, two players at about the same cost swapped the striker role many times a
  // second in self-play games (a player 4.7 m from a still ball 5 times a second),
  // each turning towards the ball and away again. The player that went for the ball
  // in the last cycle keeps it until a teammate is clearly nearer.
  const float margin = holding ? holdMargin + holdShare * ownCost : 0.f;
  const bool ballBeforeOppGoal = std::abs(ball.y) < field.halfGoalWidth && ball.x > h - 0.8;
  int count = 0;
  for(const OtherRobotsData::Robot& mate : teammates)
  {
    const Vector2<>& t = mate.pose.translation;
    const Vector2<> q = approachPoint(t);
    // The approach direction of a teammate standing on its approach point is
    // undefined; such a teammate is never counted as beating this player.
    if(q == t)
      continue;
    float cost = ballApproachCost(t, q, ball);
    // A teammate lying near this player, away from the ball, will not be first.
    if(mate.upright.z < 0.15 && (t - self).abs() < 5.0 && (t - ball).abs() >= static_cast<double>(0.6f))
      cost += 5.f;
    if(cost < ownCost - margin)
    {
      ++count;
      // One that close to the ball counts twice, except at the opponent goal.
      if(cost < 1.2f && !ballBeforeOppGoal)
        ++count;
    }
  }
  return count;
}

float Formation::ballApproachCost(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const float length = field.fieldLength; // the whole length: m runs 0..1 from goal line to goal line
  const float g = field.halfGoalWidth;
  const float f = std::min(static_cast<float>(length - c.x), 0.7f);
  const float cy = std::clamp(static_cast<float>(c.y), -g, g);
  const double m = c.x / length + 0.5;
  Vector2<> u = c - Vector2<>(-length, cy);
  const double uLength = u.abs();
  if(uLength != 0.0)
    u *= (1.0 - m) / uLength;
  const Vector2<> preferred(m + u.x, u.y);

  const Vector2<> way = b - a;
  const double distance = way.abs();
  if(distance == 0.0)
    return 0.f; // already there: nothing to walk, whatever the direction
  return static_cast<float>(distance) * (1.f + f * unsignedAngle(way, preferred));
}

Vector2<> Formation::interceptPoint(const Vector2<>& p, const Vector2<>& o, const Vector2<>& v) const
{
  const double speed = v.abs();
  const double h = (o - p).abs();
  if(!(speed > 0.1) || !(h > 0.3))
    return o;
  const float theta = unsignedAngle(v, p - o);
  double k = 1.0;
  if(theta < static_cast<float>(pi_2))
  {
    // Distance k along the ray at which the opponent (speed ratio N) and the
    // player arrive together: (N^2 - 1) k^2 - 2 h N cos(theta) k + h^2 = 0.
    const double c = std::cos(static_cast<double>(theta));
    const double n2 = speed * speed - 1.0;
    if(std::abs(n2) < 1e-6)
      // Equal speeds (the callers pass a unit direction): the equation is
      // linear, its root the point as far from the opponent as from the player.
      k = h / (2.0 * c);
    else
    {
      const double a = -(h * speed * c) / n2;
      const double q = std::sqrt(a * a - h * h / n2);
      k = q - a;
      if(!(k >= 0.0 && k < 10.0))
        k = -a - q;
    }
    if(k > 5.0)
      k = 5.0;
    if(!(k > 0.0)) // also without a real root
      return o;
  }
  return o + v * (k / speed);
}

int Formation::countCloserTeammates(const Vector2<>& target) const
{
  const Vector2<>& ball = getBallPos()->absPos;
  // Distance to the target, less up to 4 m for being level with the ball.
  const auto cost = [&](const Vector2<>& position) {
    return static_cast<float>((target - position).abs()) +
           std::min(static_cast<float>(std::abs(ball.y - position.y)) - 4.f, 0.f);
  };
  const float own = cost(getRobotPose()->pose.translation);
  int count = 0;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
    if(cost(mate.pose.translation) < own)
      ++count;
  return count;
}

Pose2D Formation::supporterPose()
{
  SharedState::Access<PlacementState> state = sharedState().access<PlacementState>();
  return supporterPose(*state);
}

Pose2D Formation::supporterPose(PlacementState& state)
{
  const FieldDimensions& field = *getFieldDimensions();
  const double h = field.halfFieldLength;
  const Vector2<>& ball = getBallPos()->absPos;
  const Vector2<>& self = getRobotPose()->pose.translation;

  const int n = countCloserTeammates(Vector2<>(h, 0.0));

  if(state.forwardSide == -1 && ball.y < -1.0)
    state.forwardSide = 1;
  else if(state.forwardSide == 1 && ball.y > 1.0)
    state.forwardSide = -1;

  const int blockers = currentBlockers;
  if(blockers > 1 && n == 0)
  {
    // Forward: at the far post, at most 6 m ahead of the ball.
    const double y = state.forwardSide * (field.halfGoalWidth + 0.3);
    const double d = std::min((Vector2<>(h, y) - ball).abs() - 2.0, 6.0);
    return Pose2D(0.0, ball.x + d, y);
  }

  const bool blocker = n < blockers || (ball.x < -field.fieldLength + 3.0 && n <= 7);
  if(blocker)
  {
    const BlockPosition& block = *getBlockPosition();
    if(block.active)
      return Pose2D(0.0, block.position);
    if(self.x > ball.x + 0.5)
      return Pose2D(0.0, towards(ball, self, 3.0));
  }

  const int supporters = numberOfStrikerSupporter;
  const int m = countCloserTeammates(Vector2<>(ball.x + 4.0, ball.y));
  if(m < supporters + 1 + blockers)
    return Pose2D(0.0, supporterLinePosition(ball, state));
  return defenderPose(ball, self, m - blockers - supporters - 1, state);
}

void Formation::trackBallDrift(double ballY, PlacementState& state)
{
  if(!state.driftStarted)
  {
    state.previousBallY = ballY;
    state.driftStarted = true;
  }
  const double delta = ballY - state.previousBallY;
  state.previousBallY = ballY;
  state.driftIndex = (state.driftIndex + 1) % static_cast<int>(state.drift.size());
  if(state.driftCount < static_cast<int>(state.drift.size()))
    ++state.driftCount;
  else
    state.driftSum -= state.drift[static_cast<std::size_t>(state.driftIndex)];
  state.driftSum += delta;
  state.drift[static_cast<std::size_t>(state.driftIndex)] = delta;

  const double threshold = sideChangeThreshold(config);
  if(!state.defendersLeft && state.driftSum > threshold)
    state.defendersLeft = true;
  else if(state.defendersLeft && state.driftSum < -threshold)
    state.defendersLeft = false;
}

double Formation::penaltyAreaGapY(const Vector2<>& self)
{
  // Into the middle of the gap between the neighbours in the penalty area.
  const double g = getFieldDimensions()->halfGoalWidth;
  double upper = 2.0 * g;
  double lower = -2.0 * g;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
  {
    const Vector2<>& t = mate.pose.translation;
    if(!inOwnPenaltyArea(t))
      continue;
    if(t.y > self.y)
      upper = std::min(upper, t.y);
    else if(t.y < self.y)
      lower = std::max(lower, t.y);
  }
  return (lower + upper) / 2.0;
}

Pose2D Formation::defenderPose(const Vector2<>& ball, const Vector2<>& self, int k, PlacementState& state)
{
  const FieldDimensions& field = *getFieldDimensions();
  const double h = field.halfFieldLength;
  const Vector2<> ownGoal(-h, 0.0);
  const double ballToGoal = (ball - ownGoal).abs();

  // The first defender stands between ball and goal, clear of the penalty area.
  float s = std::min(static_cast<float>(startBallDist(config)),
                     static_cast<float>(ballToGoal - penaltyAreaClearance * field.penaltyAreaDepth));
  s = std::max(s, 0.f);
  Vector2<> target = towards(ball, ownGoal, s);

  if(k > 0)
  {
    // The others stand further back and to the side the ball has been
    // drifting to over the last 200 uses.
    trackBallDrift(ball.y, state);
    const double offset = (playersToSide(config) - k + 1) * defenderSpacingY;
    target.y += state.defendersLeft ? offset : -offset;
    target.x -= (k + 1) * defenderStepBack * ballToGoal;
  }

  target.x = std::max(target.x, -h + borderDistX(config));
  target.y = clampSymmetric(target.y, field.halfFieldWidth - borderDistY(config));

  if(inOwnPenaltyArea(target))
  {
    logging::info("%s", "in penalty area\n");
    target.y = penaltyAreaGapY(self);
  }
  const float rotation = static_cast<float>(std::atan2(ball.y - target.y, ball.x - target.x));
  return Pose2D(rotation, target);
}

Vector2<> Formation::linePosition(const Vector2<>& ball, int index, int side)
{
  const double h = getFieldDimensions()->halfFieldLength;
  double x = ball.x;
  if(index == side + 1)
    x += centerPosOffsetX(config);
  const double y = ball.y + (index - side - 1) * sidePosDistY(config);
  return Vector2<>(std::min(x, h - oppGoalMinDist(config)), y);
}

Vector2<> Formation::supporterLinePosition(const Vector2<>& ball)
{
  SharedState::Access<PlacementState> state = sharedState().access<PlacementState>();
  return supporterLinePosition(ball, *state);
}

int Formation::fillFrontList(int slots)
{
  const int ownNumber = getPlayerInfo()->unum;
  const Vector2<>& self = getRobotPose()->pose.translation;
  std::fill(frontList.begin(), frontList.end(), Slot{-1, Vector2<>()});
  int filled = 0;
  const auto insert = [&](int number, const Vector2<>& position) {
    int at = 0;
    while(at < filled && frontList[static_cast<std::size_t>(at)].position.x >= position.x)
      ++at;
    if(at >= slots)
      return;
    for(int i = std::min(filled, slots - 1); i > at; --i)
      frontList[static_cast<std::size_t>(i)] = frontList[static_cast<std::size_t>(i - 1)];
    frontList[static_cast<std::size_t>(at)] = Slot{number, position};
    filled = std::min(filled + 1, slots);
  };
  const std::vector<OtherRobotsData::Robot>& teammates = getOtherRobots()->teammates;
  if(!teammates.empty())
    insert(ownNumber, self);
  for(const OtherRobotsData::Robot& mate : teammates)
    insert(mate.unum, mate.pose.translation);
  return filled;
}

Vector2<> Formation::supporterLinePosition(const Vector2<>& ball, PlacementState& state)
{
  int& side = state.lineSide;
  const int supporters = numberOfStrikerSupporter;
  const int blockers = currentBlockers;
  side = nextLineSide(side, supporters, ball.y, getFieldDimensions()->halfFieldWidth);

  // The most forward players, largest x first.
  const int ownNumber = getPlayerInfo()->unum;
  const Vector2<>& self = getRobotPose()->pose.translation;
  const int slots = supporters + 1 + blockers;
  fillFrontList(slots);

  // Players of the line to the right of this one (empty slots at y = 0).
  int c = 0;
  for(int i = blockers; i < slots; ++i)
  {
    const Slot& slot = frontList[static_cast<std::size_t>(i)];
    if(slot.number != ownNumber && slot.position.y < self.y)
      ++c;
  }
  int index = c > side + 1 ? c - 1 : c;
  // The count can reach the number of positions (this player behind the
  // front list with everyone counted to its right, or alone at positive y),
  // and the line can be configured empty: take the last position, or the
  // centre position of a line of one.
  index = std::max(0, std::min(index, supporters - 1));
  return linePosition(ball, index, side);
}

bool Formation::isClosestToBall(int excludedNumber, bool ownViews, bool resultForOneBetter) const
{
  if(getPlayerInfo()->unum == excludedNumber)
    return false;
  const Vector2<>& self = getRobotPose()->pose.translation;
  const int better = ownViews ? countBetterTeammates(getLocalBallPos()->absPos, self, getLocalOtherRobots()->teammates,
                                                     getLocalOtherRobots()->opponents, false)
                              : countBetterTeammates(getBallPos()->absPos, self, getOtherRobots()->teammates,
                                                     getOtherRobots()->opponents, false);
  return better == 0 || (better == 1 && resultForOneBetter);
}

bool Formation::inOwnPenaltyArea(const Vector2<>& point) const
{
  const FieldDimensions& field = *getFieldDimensions();
  return std::abs(point.y) < field.halfPenaltyAreaWidth &&
         point.x < static_cast<float>(field.penaltyAreaDepth - field.halfFieldLength);
}

int Formation::countNearerTeammates(const Vector2<>& target) const
{
  const float own = static_cast<float>((target - getRobotPose()->pose.translation).abs());
  int count = 0;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
    if(mate.unum != 1 && static_cast<float>((target - mate.pose.translation).abs()) < own)
      ++count;
  return count;
}

MAKE_MODULE(Formation)
