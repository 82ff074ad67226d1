/*
 * Rebuilds the table of formation poses in every update around one target point, which
 * computePositions picks first and hands on. The positions beside the target and the blocking
 * position go through place, which clamps them to the field and shifts them off teammates. The
 * goalkeeper poses, the defender chain and the remaining positions are inserted directly, so they
 * are never marked displaced. The displaced marks must be zeroed before the positions are
 * computed, because makePosition only sets a mark and never clears one.
 */
#include "modules/behavior2/SoccerFormation.h"

#include <algorithm>
#include <cmath>

#include "modules/behavior2/representations/FormationRole.h"

namespace
{
using Position = FormationRole::FormationPosition;

// m: forward positions stay this far from the opponent goal line, the
// goalkeeper positions this far in front of the own goal line.
constexpr double goalLineMargin = 2.0;
// m: every position placed through makePosition stays this far inside the goal lines.
constexpr double fieldLengthMargin = 0.5;

// The vector scaled to `length`; a zero vector stays as it is.
Vector2<> scaled(Vector2<> v, double length)
{
  return v.normalize(length);
}
} // namespace

void SoccerFormation::update(FormationOutput& output)
{
  output.positions.clear();
  for(int id = Position::GKSK; id <= Position::EX1M; ++id)
    output.displaced.set(id, 0.0);
  computePositions(output);
}

// The two goal-scored modes count as well, so after a goal the formation already gathers around
// the centre spot instead of following the ball.
bool SoccerFormation::isKickOffSituation() const
{
  switch(getGamestate()->playmodeInt)
  {
    case PlayMode::beforeKickOff:
    case PlayMode::ownKickOff:
    case PlayMode::oppKickOff:
    case PlayMode::ownScored:
    case PlayMode::oppScored:
      return true;
    default:
      return false;
  }
}

void SoccerFormation::computePositions(FormationOutput& output)
{
  const Vector2<> t = isKickOffSituation() ? Vector2<>() : getBallPos()->absPos;
  target = t;
  output.positions.clear();

  setGoaliePositions(output);
  setOOAndSKPositions(output, t);
  output.positions.insert(Position::ST, Pose2D(0.0, t.x - 2.0, t.y));

  const double L = getFieldDimensions()->halfFieldLength;
  // Stays 0.1 m behind the target until the margin to the opponent goal line takes over: with a
  // half length of 15, a target at x = 14 gives min(13, 13.9) = 13.
  const double xF = std::min(L - goalLineMargin, t.x - 0.1);
  place(output, Position::FL, 0.0, xF, t.y + 2.2);
  place(output, Position::FR, 0.0, xF, t.y - 2.2);
  place(output, Position::EX1L, 0.0, xF, t.y + 4.0);
  place(output, Position::EX1R, 0.0, xF, t.y - 4.0);

  const BlockPosition& block = *getBlockPosition();
  if(block.active)
    place(output, Position::EX1M, 0.0, block.position.x, block.position.y);
  else
    place(output, Position::EX1M, 0.0, t.x + 2.0, t.y);

  setDefenderChain(output, t);
}

// Both goalkeeper positions share one pose: that of teammate number 1, or the spot in front of the
// own goal during a kick-off situation or when no such teammate is listed.
void SoccerFormation::setGoaliePositions(FormationOutput& output) const
{
  const double L = getFieldDimensions()->halfFieldLength;
  Pose2D goalie(0.0, -L + goalLineMargin, 0.0);
  if(!isKickOffSituation())
    for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
      if(mate.unum == 1)
      {
        goalie = mate.pose;
        break;
      }
  output.positions.insert(Position::GK, goalie);
  output.positions.insert(Position::GKSK, goalie);
}

void SoccerFormation::setOOAndSKPositions(FormationOutput& output, const Vector2<>& t) const
{
  output.positions.insert(Position::OO, Pose2D());
  // Against the opponent's kick-off the striker keeps out of the centre circle.
  const double behind = getGamestate()->playmodeInt == PlayMode::oppKickOff ? 2.5 : 0.2;
  output.positions.insert(Position::SK, Pose2D(0.0, t.x - behind, t.y));
}

void SoccerFormation::setDefenderChain(FormationOutput& output, const Vector2<>& t) const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const Vector2<> ownGoal(-L, 0.0);
  const double dG = (ownGoal - t).abs();
  // The chain starts up to 3 m from the target towards the own goal, but at least 2 m short of the
  // goal centre: dG = 10 gives d = 3, dG = 4 gives d = 2. From 2 m down d is 0 and the chain
  // starts at the target itself, which also covers a target exactly on the goal centre.
  const float e = static_cast<float>(dG) - 2.0f;
  const double d = e > 3.0f ? 3.0 : (e > 0.f ? e : 0.0);
  const Vector2<> p0 = t + scaled(ownGoal - t, d);

  for(int k = 1; k <= 6; ++k)
  {
    // Spread and depth both grow with k and with the distance to the goal. For dG = 10, k = 1 lies
    // 0.3 m to the positive y side and 0.8 m back, k = 2 lies 0.6 m to the other side and 1.6 m
    // back.
    const double spread = 0.03 * k * dG;
    double y = k % 2 == 1 ? p0.y + spread : p0.y - spread;
    const double x = std::max(-L + fieldLengthMargin, p0.x - 0.08 * k * dG);
    // The chain's sideways limit is measured with the field length, not its width.
    y = std::clamp(y, -(L - goalLineMargin), L - goalLineMargin);
    // Every chain position that falls into the own penalty area gets the same y, so such positions
    // differ only in x.
    if(std::abs(y) < field.halfPenaltyAreaWidth && x < field.penaltyAreaDepth - L)
      y = penaltyAreaGapMiddle();
    // WL, WM, WR, BL, BM, BR follow ST in id order.
    output.positions.insert(Position::ST + k, Pose2D(0.0, x, y));
  }
}

// The gap starts as the goal width plus 1 m on each side, and teammates in the penalty area narrow
// it. With a half goal width of 1, this robot at y = 0 and one teammate at y = 1, the bounds are 1
// and -2 and the middle is -0.5.
double SoccerFormation::penaltyAreaGapMiddle() const
{
  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double ownY = getRobotPose()->pose.translation.y;
  double hi = field.halfGoalWidth + 1.0;
  double lo = -hi;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
  {
    const Vector2<>& p = mate.pose.translation;
    if(!(std::abs(p.y) < field.halfPenaltyAreaWidth && p.x < field.penaltyAreaDepth - L))
      continue;
    // A teammate at exactly this robot's y moves neither bound.
    if(p.y > ownY)
      hi = std::min(hi, p.y);
    else if(p.y < ownY)
      lo = std::max(lo, p.y);
  }
  return (hi + lo) / 2.0;
}

void SoccerFormation::place(FormationOutput& output, int id, double rotation, double x, double y) const
{
  const std::pair<int, Pose2D> placed = makePosition(output, id, rotation, x, y);
  output.positions.insert(placed.first, placed.second);
}

std::pair<int, Pose2D> SoccerFormation::makePosition(FormationOutput& output, int id, double rotation, double x,
                                                     double y) const
{
  // Clamping comes first so that the teammate check sees the place that would really be used.
  y = clampY(y);
  x = clampX(x);
  const std::pair<Pose2D, bool> result = avoidTeammates(Pose2D(rotation, x, y));
  if(result.second)
    output.displaced.set(id, displacedMark);
  return {id, result.first};
}

// The first teammate found too close decides the move, since the candidates are already checked
// against all other teammates. When every candidate is blocked, the pose comes back unchanged with
// the flag false, although it is occupied.
std::pair<Pose2D, bool> SoccerFormation::avoidTeammates(const Pose2D& pose) const
{
  const int ownNumber = getPlayerInfo()->unum;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
  {
    if(mate.unum == ownNumber || !((mate.pose.translation - pose.translation).abs() < occupiedRadius))
      continue;
    const Candidates candidates = getFreeCandidates(pose);
    if(candidates.count == 0)
      continue;
    int nearest = 0;
    double nearestDistance = (candidates.poses[0].translation - pose.translation).abs();
    for(int i = 1; i < candidates.count; ++i)
    {
      const double distance = (candidates.poses[static_cast<std::size_t>(i)].translation - pose.translation).abs();
      // The strict comparison keeps the earlier candidate on a tie: away from the field limits,
      // 1.6 m back and 1.6 m sideways are equally far, and back wins.
      if(distance < nearestDistance)
      {
        nearest = i;
        nearestDistance = distance;
      }
    }
    return {candidates.poses[static_cast<std::size_t>(nearest)], true};
  }
  return {pose, false};
}

SoccerFormation::Candidates SoccerFormation::getFreeCandidates(const Pose2D& pose) const
{
  const double x = pose.translation.x;
  const double y = pose.translation.y;
  // Back first, then sideways, then back and sideways: a displaced position
  // rather falls behind the teammate than overtakes it.
  const std::array<Vector2<>, 6> places = {{{clampX(x - 1.6), y},
                                            {clampX(x - 2.4), y},
                                            {x, clampY(y - 1.6)},
                                            {x, clampY(y + 1.6)},
                                            {clampX(x - 1.6), clampY(y - 1.6)},
                                            {clampX(x - 1.6), clampY(y + 1.6)}}};
  Candidates candidates;
  for(const Vector2<>& place : places)
    if(!isOtherTeammateWithin(place, candidateBlockedRadius))
      candidates.poses[static_cast<std::size_t>(candidates.count++)] = Pose2D(0.0, place);
  return candidates;
}

bool SoccerFormation::isOtherTeammateWithin(const Vector2<>& point, double radius) const
{
  const int ownNumber = getPlayerInfo()->unum;
  for(const OtherRobotsData::Robot& mate : getOtherRobots()->teammates)
    if(mate.unum != ownNumber && (mate.pose.translation - point).abs() < radius)
      return true;
  return false;
}

// Unlike clampY, which allows positions right on the side line, this keeps a margin to both goal
// lines.
double SoccerFormation::clampX(double x) const
{
  const double limit = getFieldDimensions()->halfFieldLength - fieldLengthMargin;
  return std::clamp(x, -limit, limit);
}

double SoccerFormation::clampY(double y) const
{
  const double limit = getFieldDimensions()->halfFieldWidth;
  return std::clamp(y, -limit, limit);
}

MAKE_MODULE(SoccerFormation)
