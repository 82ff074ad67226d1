#include "modules/behavior2/CornerkickOwn.h"

#include <algorithm>
#include <cmath>

#include "modules/behavior2/SetPlay.h"

void CornerkickOwn::update(CornerkickOwnOutput& output)
{
  const int role = getPlayerRole()->roleInt;
  if(getGamestate()->playmodeInt != ownCornerKick || role == 0)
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
  if(role == 1)
  {
    SetPlay::kickTo(request, Vector2<>(L - 1.0, 0.0), 0.05);
    return;
  }
  if(role != 2)
    return;

  const Vector2<>& own = getRobotPose()->pose.translation;
  int ahead = 0;
  int left = 0; // teammates at the goal mouth on this robot's left
  for(const OtherRobotsData::Robot& teammate : getOtherRobots()->teammates)
  {
    const Vector2<>& position = teammate.pose.translation;
    if(position.x > own.x)
      ++ahead;
    if(position.x > L - 3.0 && std::abs(position.y) < G + 0.5 && position.y > own.y)
      ++left;
  }
  if(ahead > 3)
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
