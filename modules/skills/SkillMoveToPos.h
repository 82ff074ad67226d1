#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/ForceData.h"
#include "framework/LazyConfigValue.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"

MODULE(SkillMoveToPos)
  REQUIRES(RobotPose)
  REQUIRES(SafeWalkDirection)
  USES(WalkingEngineOutput)
  PROVIDES(SkillMoveToPosOutput)
END_MODULE

/**
 * Turns the planner's SafeWalkDirection into an omnidirectional walk: turn in
 * place towards the target (or away from it when walking back to a target
 * behind), walk, and near the target turn to the target heading. Speeds in
 * mm/s and rad/s, robot coordinates.
 */
class SkillMoveToPos : public SkillMoveToPosBase
{
public:
  void init() override;
  void update(SkillMoveToPosOutput& output) override;

  // Turning to the target heading instead of towards the target.
  bool isNearTarget() const { return nearTarget; }
  // Translating; otherwise only turning or waiting.
  bool isWalking() const { return walking; }
  // The walking engine has come to rest since walking last started or stopped.
  bool hasStopped() const { return stopped; }
  // Walking back to a target behind, facing away from it.
  bool isWalkingBackwards() const { return backwards; }

private:
  bool nearTarget = false; // turn to the target heading instead of towards the target
  bool walking = false;    // translating; otherwise only turning or waiting
  bool stopped = false;    // the walking engine has come to rest since walking last started or stopped
  bool backwards = false;  // walking back to a target behind, facing away from it
  bool keepForwardOrientation = false;

  /** Where the target lies, in degrees normalised to [-180, 180]. */
  struct Bearing
  {
    float toTarget = 0.f; // the target's direction from the heading (turned round when walking backwards)
    float atTarget = 0.f; // the heading error at the target
  };

  /** This cycle's configured limits, all read every cycle (a first read writes the default to the file). */
  struct Settings
  {
    float maxSpeed = 0.f;          // mm/s
    float minSpeed = 0.f;          // mm/s
    float minTurnAngle = 0.f;      // deg
    float maxTurnStand = 0.f;      // rad/s
    float maxTurnWalk = 0.f;       // rad/s
    float leaveNearDistance = 0.f; // m
    float brakeDistance = 0.f;     // m
    float turnP = 0.f;             // rad/s per degree
    float walkAngle = 0.f;         // deg
  };

  Settings readSettings();
  Bearing bearing(const Pose2D& pose, const Pose2D& target, const Vector2<>& offset, float distance);
  void updateWalking(const Settings& settings, float turn, float distance, const Bearing& bearing);
  /** The walk speed (mm/s) and rotation (rad/s) for the turn still to make (degrees). */
  void speedAndRotation(const Settings& settings, float turn, float distance, float& speed, float& rotation) const;

  // The walking engine's output, read without declaring it: whatever its
  // provider last wrote (null when the process has none).

  LazyConfigValue<float> maxWalkSpeed{"max_walk_speed", 1000.f};       // mm/s
  LazyConfigValue<float> minWalkSpeed{"min_walk_speed", 50.f};         // mm/s at distance 0
  LazyConfigValue<float> avoidDangerSpeed{"avoid_danger_speed", 300.f}; // read, no effect
  LazyConfigValue<float> minTurnAngToGoal{"min_turn_ang_to_goal", 3.f}; // degrees
  LazyConfigValue<float> maxTurnSpeedStand{"max_turn_speed_stand", 0.5f}; // rad/s
  LazyConfigValue<float> maxTurnSpeedWalk{"max_turn_speed_walk", 0.f};    // rad/s
  LazyConfigValue<float> turnDestRotationDist{"turn_dest_rotation_dist", 2.f}; // m
  LazyConfigValue<float> breakDistance{"break_distance", 0.5f};               // m
  LazyConfigValue<float> turnPValue{"turn_p_value", 0.02f};                   // rad/s per degree
  LazyConfigValue<float> maxWalkAngle{"max_walk_angle", 35.f};                // degrees
};
