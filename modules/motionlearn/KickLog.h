#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/Groundtruth.h"

MODULE(KickLog)
  REQUIRES(Groundtruth)
  REQUIRES(MotionRequest)
END_MODULE

/**
 * One line on standard output per requested speed kick 5: the requested kick
 * speed and where the ball came to rest (ground truth, m). With repeated
 * kick trials this gives a table of kick speed against result.
 */
class KickLog : public KickLogBase
{
public:
  void execute() override;

private:
  bool armed = false;
  double kickSpeed = 0.0;
  int cyclesSinceKick = 0;
  int stillCycles = 0;
  Vector2<> lastBall;
};
