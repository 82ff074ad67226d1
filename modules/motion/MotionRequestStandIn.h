#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/MotionRequest.h"

MODULE(MotionRequestStandIn)
  PROVIDES(MotionRequest)
END_MODULE

/**
 * Provider of MotionRequest while no skill layer runs: the request stays as
 * constructed (DEAD), unless a debug client sets it
 * ("set representation:MotionRequest ...").
 */
class MotionRequestStandIn : public MotionRequestStandInBase
{
public:
  void update(MotionRequest&) override {}
};
