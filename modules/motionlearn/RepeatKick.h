#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/skills/representations/SkillRequest.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

class MonitorConnection;

MODULE(RepeatKick)
  REQUIRES(FrameInfo)
  REQUIRES(Gamestate)
  REQUIRES(Groundtruth)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  USES(KickMotionOutput)
  PROVIDES(SkillRequest)
  PROVIDES(BeamRequest)
END_MODULE

/**
 * Kicks a ball at the field origin towards (10, 0) again and again from one
 * start pose, placing robot and ball through the monitor port, so kicks can
 * be watched or logged. A trial starts once the robot's own pose estimate
 * agrees with the start pose and ends after the kick, a fall or a timeout.
 */
class RepeatKick : public RepeatKickBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  RepeatKick();

  void init() override;
  void execute() override;

  void update(SkillRequest& skillRequest) override;
  void update(BeamRequest& beamRequest) override;

private:
  Pose2D startPose;
  int trialState = 0; // 0 placing, 1 settling, 2 kicking, 3 after the kick
  int stateTime = 0;
  int initTime = 0;
  int lastPlacement = 0;
  ConfigValue<double> kickSpeed; // below 0: a random speed every cycle
};
