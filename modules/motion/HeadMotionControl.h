#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

class DebugModifyEntry;

MODULE(HeadMotionControl)
  REQUIRES(HeadMotionRequest)
  REQUIRES(JointData)
  PROVIDES(HeadJointRequest)
END_MODULE

/**
 * Moves the head toward the requested pan and tilt along a straight line in
 * the (pan, tilt) plane: the step per cycle is limited in length, shrinks near
 * the target so the head can stop there, and changes by a limited amount from
 * one cycle to the next.
 */
class HeadMotionControl : public HeadMotionControlBase
{
public:
  HeadMotionControl();

  void update(HeadJointRequest& headJointRequest) override;

private:
  ConfigValue<double> maxSpeed;     // largest step per cycle (rad)
  ConfigValue<float> acceleration;  // largest change of the step per cycle (rad); also scales braking
  DebugModifyEntry* accelerationDebug = nullptr; // "module:HeadMotionControl:acceleration"
  Vector2<> lastStep;               // (pan, tilt) change of the previous cycle (rad)
};
