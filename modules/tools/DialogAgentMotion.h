#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/tools/representations/ButtonState.h"

MODULE(DialogAgentMotion)
  REQUIRES(HeadMotionRequest)
  REQUIRES(FrameInfo)
  REQUIRES(ButtonState)
  REQUIRES(FallState)
  REQUIRES(Odometry)
  PROVIDES(MotionRequest)
END_MODULE

/**
 * Motions of a robot that mostly stands while it talks to people: the chest
 * button pauses it (at the release), it stands up after a fall, and with
 * "enable_motion" it slowly turns its body towards the side its head has
 * looked at for more than 2 s. The debug value "DialogAgentMotion" set to
 * "DEAD" makes it limp.
 */
class DialogAgentMotion : public DialogAgentMotionBase
{
public:
  enum TurnState
  {
    waiting = 1,
    turning = 2,
    resting = 3
  };

  DialogAgentMotion();

  void init() override;
  void execute() override;
  void update(MotionRequest& motionRequest) override;

  bool isPaused() const { return paused; }
  int getTurnState() const { return turnState; }

private:
  void turnTowardsHead(int now);

  bool paused = false;
  float previousChest = 0.f; // 1 pressed, 0 released
  MotionRequest request;
  int turnState = 0;
  int stateStartTime = 0;     // ms
  double startRotation = 0.0; // rad, odometry
  int lastCentredTime = 0;    // ms
  ConfigValue<bool> enableMotion;
  DebugModifyEntry* commandEntry = nullptr;
};
