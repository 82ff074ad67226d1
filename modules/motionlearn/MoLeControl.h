#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SayMessage.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

class MonitorConnection;

MODULE(MoLeControl)
  REQUIRES(FrameInfo)
  REQUIRES(Gamestate)
  REQUIRES(MoLeAngleInput)
  REQUIRES(PlayerInfo)
  REQUIRES_IF_PROVIDED(Groundtruth)
  USES(MoLeJointOutput)
  PROVIDES(MoLeState)
  PROVIDES(BeamRequest)
  PROVIDES(SayMessage)
  PROVIDES(MotionRequest)
END_MODULE

/**
 * Runs the imitation trials: places the robot at (-1, 2 * player number - 2),
 * waits for ground truth to show it standing there, lets it settle 2 s, plays
 * the motion one frame per cycle, holds the end for extraFrames cycles, rests
 * 1 s and starts over. After "timeLimitMinutes" trials (a count of trials) the run stops.
 */
class MoLeControl : public MoLeControlBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  MoLeControl();
  enum TrialState : int
  {
    waiting = 0,
    settling = 1,
    playing = 2,
    holding = 3,
    resting = 4,
    starting = 5
  };

  void init() override;
  void execute() override;

  void update(MoLeState& state) override;
  void update(BeamRequest& beamRequest) override;
  void update(SayMessage&) override {}
  void update(MotionRequest& motionRequest) override;

private:
  bool abortRequested();
  void endRest();

  Pose2D startPose;
  TrialState state = starting;
  int stateStart = 0; // ms
  bool newTrial = false;
  unsigned frameIndex = 0;
  int evaluations = -1;
  bool useMonitorCommands = false;
  int monitorStart = 0, lastMonitorCommand = 0; // ms
  int extraFrames = 50;
};
