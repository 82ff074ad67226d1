#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/KickOffOwnOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "framework/LazyConfigValue.h"

MODULE(KickOffOwn)
  REQUIRES(FallState)
  REQUIRES(PlayerRole)
  REQUIRES(Gamestate)
  PROVIDES(KickOffOwnOutput)
END_MODULE

/**
 * The striker in the own kick-off: a long kick (kind 5) towards a configured
 * point; the kick skill walks to the ball and chooses the kick. Every other
 * player keeps its before-kick-off placement.
 */
class KickOffOwn : public KickOffOwnBase
{
public:
  void update(KickOffOwnOutput& output) override;

  BehaviorHelper behaviorHelper;

private:
  // Kick target, m, field coordinates; read in the active cycles only.
  LazyConfigValue<float> targetX{"desired_kickoff_pos.x", 12.f};
  LazyConfigValue<float> targetY{"desired_kickoff_pos.y", 8.f};
};
