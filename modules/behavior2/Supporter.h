#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/behavior2/representations/SupporterOutput.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(Supporter)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(Gamestate)
  REQUIRES(RobotPose)
  REQUIRES(FallState)
  REQUIRES(PlayerRole)
  PROVIDES(SupporterOutput)
END_MODULE

/**
 * The supporter role: walks to the target the role assignment chose, around
 * robots and with the ball as a 0.5 m obstacle. For the first five seconds
 * after the own kick-off players 8 and 9 instead run straight towards the
 * opponent goal.
 */
class Supporter : public SupporterBase
{
public:
  void update(SupporterOutput& output) override;

  /** How long players 8 and 9 run ahead after the own kick-off (ms). */
  static constexpr unsigned runAheadMs = 5000;

private:
  BehaviorHelper behaviorHelper;
};
