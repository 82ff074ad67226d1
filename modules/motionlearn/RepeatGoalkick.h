#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/skills/representations/SkillRequest.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

class MonitorConnection;

MODULE(RepeatGoalkick)
  REQUIRES(FrameInfo)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(Groundtruth)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  PROVIDES(SkillRequest)
END_MODULE

/**
 * Kicks at the centre of the own goal, again and again, from random ball
 * positions "distMin" to "distMax" m in front of it and at most
 * "maxAngleInDegrees" off the long axis; the own player 1 stands 1 m in front
 * of the goal. Placement goes through the monitor port.
 */
class RepeatGoalkick : public RepeatGoalkickBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  void init() override;
  void execute() override;

  void update(SkillRequest& skillRequest) override;

private:
  void newPlacement();

  Pose2D startPose;
  Vector2<> ballPlacement;
  int trialState = 3; // 0 placing, 1 settling, 2 kicking, 3 pause
  int stateTime = 0;
  int initTime = 0;
  int lastPlacement = 0;
};
