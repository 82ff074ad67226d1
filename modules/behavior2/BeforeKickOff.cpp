#include "modules/behavior2/BeforeKickOff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"

BeforeKickOff::BeforeKickOff()
{
  for(int k = 0; k < numOfKeys; ++k)
  {
    std::snprintf(xKeys[static_cast<std::size_t>(k)].data(), sizeof(Key), "kickOffPos_%d_x", k);
    std::snprintf(yKeys[static_cast<std::size_t>(k)].data(), sizeof(Key), "kickOffPos_%d_y", k);
    config.declare(xKeys[static_cast<std::size_t>(k)].data());
    config.declare(yKeys[static_cast<std::size_t>(k)].data());
  }
}

void BeforeKickOff::update(BeforeKickOffOutput& output)
{
  const int playMode = getGamestate()->playmodeInt;
  switch(playMode)
  {
    case PlayMode::beforeKickOff:
    case PlayMode::oppKickOff:
    case PlayMode::ownScored:
    case PlayMode::oppScored:
      break;
    case PlayMode::ownKickOff:
      // The striker takes the kick-off; the others are placed.
      if(getPlayerRole()->roleInt == PlayerRole::striker)
      {
        output.active = false;
        return;
      }
      break;
    default:
      output.active = false;
      return;
  }
  output.active = true;

  SkillRequest& request = output.skillRequest;
  // Before the kick-off a fallen robot is simply beamed upright.
  if(playMode != PlayMode::beforeKickOff && behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const int number = getPlayerInfo()->unum;
  const std::size_t k = static_cast<std::size_t>(std::clamp(number, 0, numOfKeys - 1));
  if(!yValues[k].isBound())
  {
    yValues[k] = config.bindDouble(yKeys[k].data(), 0.0);
    xValues[k] = config.bindDouble(xKeys[k].data(), number / 20.0 - 0.9);
  }
  const double y = yValues[k];
  const double x = xValues[k];
  log << "using unum " << number << std::endl;
  log << "position from config: " << xKeys[k].data() << "=" << x << "  " << yKeys[k].data() << "=" << y << "  "
      << std::endl;

  const FieldDimensions& field = *getFieldDimensions();
  const Pose2D spot(0.0, x * field.halfFieldLength, y * field.halfFieldWidth);
  const Pose2D& pose = getRobotPose()->pose;
  const bool atSpot = (pose.translation - spot.translation).abs() < spotDistance &&
                      std::abs(normalizeAngle(pose.rotation - spot.rotation)) < spotAngle;

  if(playMode == PlayMode::oppKickOff)
  {
    // The ball is in play for the opponent: no beaming, walk.
    if(atSpot)
    {
      request.skill = SkillRequest::none;
      request.motionRequest.motion = MotionId::STAND;
    }
    else
    {
      request.skill = SkillRequest::moveToPos;
      MoveToRequest& moveTo = request.moveToRequest;
      moveTo.active = true;
      moveTo.target = spot;
      moveTo.tolerance = 0.2f;
      moveTo.avoidObstacles = true;
      moveTo.ballObstacleRadius = -1.f;
    }
    output.beamRequest.active = false;
    return;
  }

  request.skill = SkillRequest::none;
  request.motionRequest.motion = MotionId::STAND;
  output.beamRequest.active = !atSpot;
  if(!atSpot)
    output.beamRequest.pose = spot;
}

MAKE_MODULE(BeforeKickOff)
