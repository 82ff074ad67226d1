#pragma once

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(SimpleHeadMotion)
  REQUIRES(FrameInfo)
  REQUIRES(BallPercept)
  REQUIRES(BallPos)
  REQUIRES(MotionRequest)
  REQUIRES_IF_PROVIDED(PlayerInfo)
  PROVIDES(HeadMotionRequest)
END_MODULE

/**
 * Where the head looks: while walking or standing, at the ball for a share of
 * every 2048 ms that grows as the ball comes closer, and scanning from side to
 * side otherwise or when the ball has not been seen for long; the goalie
 * (player 1) keeps watching the ball. During other motions the head is held
 * straight.
 */
class SimpleHeadMotion : public SimpleHeadMotionBase
{
public:
  void update(HeadMotionRequest& headMotionRequest) override;

private:
  double seenRatio = 0.0; // smoothed share of cycles in which the ball was seen
};
