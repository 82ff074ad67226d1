#include "modules/behavior2/CornerkickOwn.h"

#include <algorithm>
#include <cmath>

#include "modules/behavior2/SetPlay.h"

namespace
{
constexpr double kickBeforeGoalLine = 1.0; // m: the striker crosses to this point before the goal centre
constexpr double crossTolerance = 0.05;    // rad
constexpr double goalMouthDepth = 3.0;     // m before the goal line: teammates there stand at the goal mouth
constexpr double goalMouthMargin = 0.5;    // m beside the posts
constexpr int enoughAhead = 3;             // with more teammates ahead a supporter keeps its role
} // namespace

void CornerkickOwn::update(CornerkickOwnOutput& output)
{
  const int role = getPlayerRole()->roleInt;
  if(getGamestate()->playmodeInt != ownCornerKick || role == PlayerRole::goalie)
  {
    output.active = false;
    lastBallY = getBallPos()->absPos.y;
    return;
  }
  output.active = true;
  SkillRequest& request = output.skillRequest;
  if(behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const FieldDimensions& field = *getFieldDimensions();
  const double L = field.halfFieldLength;
  const double G = field.halfGoalWidth;
  if(role == PlayerRole::striker)
  {
    SetPlay::kickTo(request, Vector2<>(L - kickBeforeGoalLine, 0.0), crossTolerance);
    return;
  }
  if(role != PlayerRole::supporter)
    return;

  const Vector2<>& own = getRobotPose()->pose.translation;
  int ahead = 0;
  int left = 0; // teammates at the goal mouth on this robot's left
  for(const OtherRobotsData::Robot& teammate : getOtherRobots()->teammates)
  {
    const Vector2<>& position = teammate.pose.translation;
    if(position.x > own.x)
      ++ahead;
    if(position.x > L - goalMouthDepth && std::abs(position.y) < G + goalMouthMargin && position.y > own.y)
      ++left;
  }
  if(ahead > enoughAhead)
  {
    // Enough players up front already; this one plays its role.
    output.active = false;
    return;
  }
  const Vector2<> spots[] = {Vector2<>(L - 1.8, 1.0), Vector2<>(L - 2.0, 0.0), Vector2<>(L - 2.2, -1.0)};
  const int k = std::min(left, 2);
  Vector2<> spot;
  if(lastBallY > 0.0)
  {
    spot = spots[2 - k];
    spot.y = -spot.y;
  }
  else
    spot = spots[k];
  SetPlay::moveTo(request, Pose2D(0.0, spot));
}

MAKE_MODULE(CornerkickOwn)
