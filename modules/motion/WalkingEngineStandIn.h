#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/WalkingEngineOutput.h"

MODULE(WalkingEngineStandIn)
  PROVIDES(WalkingEngineOutput)
END_MODULE

/**
 * Provider of WalkingEngineOutput while no walking engine is configured: never
 * active, and walking can always be left, so it never holds the motion
 * selector. The WALK slot then blends the default joints.
 */
class WalkingEngineStandIn : public WalkingEngineStandInBase
{
public:
  void update(WalkingEngineOutput& walkingEngineOutput) override
  {
    walkingEngineOutput.active = false;
    walkingEngineOutput.isLeavingPossible = true;
  }
};
