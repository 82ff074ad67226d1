/*
 * Turns the formation position chosen for this player into the role and set-play outputs that the
 * role behaviours read. Each update works straight from the formation role, the robot pose and the
 * play mode and keeps nothing between calls, so the updates need no order among themselves. The
 * set-play updates use the active flag to say whether they take the cycle, and fill in a request
 * only when they do.
 */
#include "modules/behavior2/FormationRoleToLegacyRole.h"

#include <cmath>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"

void FormationRoleToLegacyRole::update(PlayerRole& playerRole)
{
  const FormationRole& formationRole = *getFormationRole();
  switch(formationRole.role)
  {
    case FormationRole::GKSK:
    case FormationRole::GK:
      playerRole.roleInt = PlayerRole::goalie;
      // Written only for the two goalkeeper positions; the other branches leave the flag as it
      // was, just as pose is set only for supporters.
      playerRole.closestToBall = formationRole.closestToBall;
      break;
    case FormationRole::SK:
      playerRole.roleInt = PlayerRole::striker;
      break;
    default:
      playerRole.roleInt = PlayerRole::supporter;
      playerRole.pose = formationRole.pose;
      break;
  }
}

void FormationRoleToLegacyRole::update(BeforeKickOffOutput& output)
{
  switch(getGamestate()->playmodeInt)
  {
    case PlayMode::beforeKickOff:
    case PlayMode::oppKickOff:
    case PlayMode::ownScored:
    case PlayMode::oppScored:
      output.active = true;
      break;
    default:
      output.active = false;
      // Leaves the beam and skill requests untouched, so they mean something only while active is
      // true.
      return;
  }
  const Pose2D& own = getRobotPose()->pose;
  const Pose2D& position = getFormationRole()->pose;
  const double d = (own.translation - position.translation).abs();
  // The difference is wrapped before it is compared: headings of 3.1 and -3.1 differ by 6.2, which
  // wraps to about -0.08 and stays within beamAngle.
  const double e = normalizeAngle(own.rotation - position.rotation);
  if(d > beamDistance || std::abs(e) > beamAngle)
  {
    output.beamRequest.active = true;
    output.beamRequest.pose = position;
  }
  else
    output.beamRequest.active = false;

  // The robot stands while it is beamed or placed.
  SkillRequest& request = output.skillRequest;
  request.skill = SkillRequest::none;
  request.motionRequest.motion = MotionId::SPECIAL_ACTION;
  request.motionRequest.specialActionRequest = SpecialActionId::STAND;
}

void FormationRoleToLegacyRole::update(KickOffOwnOutput& output)
{
  // The own kick-off is missing from the beaming modes above, so the striker can walk here without
  // being beamed back onto its formation position.
  output.active =
    getFormationRole()->role == FormationRole::SK && getGamestate()->playmodeInt == PlayMode::ownKickOff;
  if(!output.active)
    return;
  // The rotation key holds whole radians.
  const Pose2D kickPose(static_cast<double>(kickPoseRotation(config)), kickPoseX(config), kickPoseY(config));
  const Pose2D& own = getRobotPose()->pose;
  const double distance = (own.translation - kickPose.translation).abs();
  const double turn = std::abs(normalizeAngle(kickPose.rotation - own.rotation));
  const double maxDistance = thresholdTranslation(config);
  const double maxTurn = thresholdRotation(config);
  SkillRequest& request = output.skillRequest;
  // Both limits must hold in the same cycle before the kick starts; with the defaults, 0.005 m off
  // but turned by 0.02 rad still means walking.
  if(distance < maxDistance && turn < maxTurn)
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::SPECIAL_ACTION;
    request.motionRequest.specialActionRequest = kickSpecialAction(config);
    return;
  }
  // Straight at the kick pose: the ball next to it must not be walked around.
  request.skill = SkillRequest::moveToPos;
  MoveToRequest& moveTo = request.moveToRequest;
  moveTo.active = true;
  moveTo.target = kickPose;
  moveTo.tolerance = 0.f;
  moveTo.avoidObstacles = false;
  moveTo.ballObstacleRadius = -1.f;
}

// The restarts below stay with the role behaviours.

void FormationRoleToLegacyRole::update(FreekickOppOutput& output)
{
  output.active = false;
}

void FormationRoleToLegacyRole::update(GoalkickOppOutput& output)
{
  output.active = false;
}

void FormationRoleToLegacyRole::update(GoalkickOwnOutput& output)
{
  output.active = false;
}

MAKE_MODULE(FormationRoleToLegacyRole)
