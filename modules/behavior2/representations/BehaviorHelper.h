#pragma once

#include <vector>

#include "math/Vector2.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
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
   * Always sets skill none; when the robot lies on its back puts "stand up
   * from the back" into the request's motion, on its front or side "stand up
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

  /**
   * Where a striker sends the ball (m, field): within 5 m of the own goal
   * centre a clearing point at the given distance from the field centre, in
   * the direction from 0.3 m behind the own goal through the ball; otherwise
   * the opponent goal line at the ball's y, 0.3 m behind it inside the goal
   * width and 0.1 m before it outside, with y kept 0.2 m inside the posts.
   */
  Vector2<> kickTarget(const FieldDimensions& field, const Vector2<>& robot, const Vector2<>& ball,
                       double clearingDistance) const;

  /**
   * The side (-1, 0 or 1, the sign of a turn) on which to pass an opponent
   * that is delta rad (normalised, positive to the left) off the line to the
   * target, with hysteresis. A side is given up for 0 when the opponent is
   * more than `release` rad to the other side of the line, and swapped when it
   * is more than `swap` rad on the side itself; from 0 the side away from an
   * opponent within `enter` rad of the line is taken. The states' checks run
   * in turn, so a state left in one check is checked again in the next.
   */
  int nextPassingSide(int side, double delta, double release, double swap, double enter) const;
};
