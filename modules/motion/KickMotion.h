#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"

MODULE(KickMotion)
  REQUIRES(FrameInfo)
  REQUIRES(MotionRequest)
  PROVIDES(KickMotionOutput)
END_MODULE

/**
 * The joint-speed kicks (motions 2..9): a few arm and leg joints driven at
 * fixed speeds in fixed directions, scaled by the request's kick speed, for as
 * long as the kick is requested. A kick holds its type and speed for 29 ms
 * after each start, so a request that changes within that window is taken up
 * only at the next start.
 */
class KickMotion : public KickMotionBase
{
public:
  void update(KickMotionOutput& kickMotionOutput) override;

private:
  int lastStartTime = 0; // FrameInfo time (ms) at which the current kick started
  int kickType = 0;      // MotionId 2..9 of the current kick
  double kickSpeed = 0.0; // the request's kickSpeed at the start
};
