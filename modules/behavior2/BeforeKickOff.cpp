#include "modules/behavior2/BeforeKickOff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "math/Common.h"

namespace
{
// Unconfigured spots lie on the x axis, one twentieth of the half length
// apart per player number, the first 0.9 half lengths back (relative units).
constexpr double defaultSpotsPerHalfLength = 20.0;
constexpr double defaultFirstSpotX = 0.9;
constexpr float walkTolerance = 0.2f;  // m, walking to the spot after the opponent's kick-off
constexpr float noBallObstacle = -1.f; // the ball is no obstacle
} // namespace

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
  output.active = placesPlayer(playMode);
  if(!output.active)
    return;

  SkillRequest& request = output.skillRequest;
  // Before the kick-off a fallen robot is simply beamed upright.
  if(playMode != PlayMode::beforeKickOff && behaviorHelper.standUpIfFallen(*getFallState(), request))
    return;

  const Pose2D spot = kickOffSpot();
  const Pose2D& pose = getRobotPose()->pose;
  const bool atSpot = (pose.translation - spot.translation).abs() < spotDistance &&
                      std::abs(normalizeAngle(pose.rotation - spot.rotation)) < spotAngle;
  if(playMode == PlayMode::oppKickOff)
  {
    // The ball is in play for the opponent: no beaming, walk.
    walkToSpot(spot, atSpot, request);
    output.beamRequest.active = false;
    return;
  }

  request.skill = SkillRequest::none;
  request.motionRequest.motion = MotionId::STAND;
  output.beamRequest.active = !atSpot;
  if(!atSpot)
    output.beamRequest.pose = spot;
}

bool BeforeKickOff::placesPlayer(int playMode) const
{
  switch(playMode)
  {
    case PlayMode::beforeKickOff:
    case PlayMode::oppKickOff:
    case PlayMode::ownScored:
    case PlayMode::oppScored:
      return true;
    case PlayMode::ownKickOff:
      // The striker takes the kick-off; the others are placed.
      return getPlayerRole()->roleInt != PlayerRole::striker;
    default:
      return false;
  }
}

Pose2D BeforeKickOff::kickOffSpot()
{
  const int number = getPlayerInfo()->unum;
  const std::size_t k = static_cast<std::size_t>(std::clamp(number, 0, numOfKeys - 1));
  if(!yValues[k].isBound())
  {
    yValues[k] = config.bindDouble(yKeys[k].data(), 0.0);
    xValues[k] = config.bindDouble(xKeys[k].data(), number / defaultSpotsPerHalfLength - defaultFirstSpotX);
  }
  const double y = yValues[k];
  const double x = xValues[k];
  log << "using unum " << number << std::endl;
  log << "position from config: " << xKeys[k].data() << "=" << x << "  " << yKeys[k].data() << "=" << y << "  "
      << std::endl;
  const FieldDimensions& field = *getFieldDimensions();
  return Pose2D(0.0, x * field.halfFieldLength, y * field.halfFieldWidth);
}

void BeforeKickOff::walkToSpot(const Pose2D& spot, bool atSpot, SkillRequest& request) const
{
  if(atSpot)
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::STAND;
    return;
  }
  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = spot;
  moveTo.tolerance = walkTolerance;
  moveTo.avoidObstacles = true;
  moveTo.ballObstacleRadius = noBallObstacle;
}

MAKE_MODULE(BeforeKickOff)
