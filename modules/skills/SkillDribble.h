#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "framework/LazyConfigValue.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(SkillDribble)
  REQUIRES(RobotPose)
  REQUIRES(OtherRobots)
  REQUIRES(BallPercept)
  REQUIRES(BallPos)
  REQUIRES(LocalBallPos)
  REQUIRES(ActiveFoot)
  REQUIRES(SkillRequest)
  PROVIDES(SkillDribbleOutput)
END_MODULE

/**
 * Skill 6: push the ball towards the kick target by walking through it.
 * Positions behind the ball like the get-ball skill until the ball lies in
 * front of the active foot, near, roughly on the line to the target and seen
 * recently; then walks through it keeping the heading, swerving away from an
 * opponent close to the ball.
 */
class SkillDribble : public SkillDribbleBase
{
public:
  void init() override;
  void update(SkillDribbleOutput& output) override;

  bool isDribbling() const { return dribbling; }
  // Low-pass of the ball-seen flag, 0 to 1.
  double ballVisibility() const { return visibility; }

private:
  /** What one cycle's choice is made from (field frame unless said otherwise). */
  struct View
  {
    Vector2<> ball;           // m
    Vector2<> ballRelative;   // m, robot frame
    double ballDistance = 0.0; // m
    Vector2<> robot;          // m
    double heading = 0.0;     // rad
    Vector2<> target;         // m, the kick target
    Vector2<> kickPoint;      // m, robot frame: the active foot's kick point
    Vector2<> footPoint;      // m: the foot's lateral point
    float targetShift = 0.f;  // m, the ball off the robot's line of sight to the target; 100 with the target behind
    float footAngle = 0.f;    // deg, 0 with the foot's lateral point behind the ball on the line to the target
  };

  View observe(const SkillRequest& request) const;
  void updateDribbling(const View& view);
  void requestGetBallPose(const View& view, MoveToRequest& moveTo);
  void requestDribbleStep(const View& view, bool wasDribbling, MoveToRequest& moveTo);

  bool dribbling = false;
  double visibility = 0.0;
  LazyConfigValue<double> startBallDist{"start_ballDist", 2.0};                              // m
  LazyConfigValue<double> startAngleToBallAndTarget{"start_angleToBallAndTargetDeg", 20.0}; // degrees
  LazyConfigValue<double> startTargetShift{"start_targetShift", 0.4};                       // m
  LazyConfigValue<double> stopBallDist{"stop_ballDist", 2.5};                                // m
  LazyConfigValue<double> stopAngleToBallAndTarget{"stop_angleToBallAndTargetDeg", 25.0};   // degrees
  LazyConfigValue<double> stopTargetShift{"stop_targetShift", 0.5};                         // m
  LazyConfigValue<double> ignoreObstacleBallDist{"ignoreObstacleBallDist", 0.5};            // m
  LazyConfigValue<double> dribbleTargetDist{"dribble_targetDist", 1.0};                     // m ahead
};
