#pragma once

#include <vector>

#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/BallPosData.h"
#include "modules/modeling/representations/OtherRobotsData.h"
#include "modules/modeling/representations/RobotPoseData.h"
#include "modules/skills/representations/SkillRequest.h"

// Reactions shared by the behaviours (and by the test and optimisation modules
// that fill a skill request themselves). Stateless; held as a member.
class BehaviorHelper
{
public:
  /**
   * The fall reaction, called every cycle before a caller fills its request.
   * Always sets skill none; when the robot lies on its back or side puts
   * "stand up from the back" into the request's motion, on its front "stand up
   * from the front", and returns true: the caller then emits the request
   * unchanged. Tilted, crouching or undetermined postures return false.
   */
  bool standUpIfFallen(const FallState& fallState, SkillRequest& skillRequest) const;

  /**
   * Reaction to a lost ball (confidence below 0.01): turn on the spot by half
   * a radian per request, or walk to the search point (2, 0) m when no robot of
   * the list is strictly nearer to it. Returns false and leaves the request
   * alone while the ball is known.
   */
  bool searchBall(const BallPosData& ball, const RobotPoseData& robotPose,
                  const std::vector<OtherRobotsData::Robot>& robots, SkillRequest& skillRequest) const;
};
