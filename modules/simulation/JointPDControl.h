#pragma once

#include "framework/Module.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/JointRequestWithSpeeds.h"
#include "modules/simulation/representations/SimsparkInfo.h"

MODULE(JointPDControl)
  REQUIRES(FrameInfo)
  REQUIRES(JointData)
  REQUIRES(JointRequest)
  REQUIRES_IF_PROVIDED(SimsparkInfo)
  PROVIDES(JointRequestWithSpeeds)
END_MODULE

/**
 * The simulated joints take speed commands while motion control produces
 * angles: a proportional-derivative law on the error between requested and
 * measured angle turns the joint request into joint speeds (rad/s). A request
 * that carries its own speeds passes through unchanged. The ankle speeds stay
 * within the limits of the robot type and of the standard robot, and a robot
 * with toes holds its toes straight.
 */
class JointPDControl : public JointPDControlBase
{
public:
  JointPDControl();

  void update(JointRequestWithSpeeds& jointRequestWithSpeeds) override;

private:
  ConfigValue<float> pFactor; ///< rad/s per rad of error
  ConfigValue<float> dFactor; ///< applied to the change of the error per ms of simulator time
  /** Keeps the ankle speeds within what the robot type's and the standard robot's ankles can do. */
  void limitAnkleSpeeds(JointValues& joints, int robotType) const;

  float previousError[24]; ///< requested minus measured angle of the last controlled cycle (rad), toes last
  double previousTime = 0.0; ///< simulator time of the last controlled cycle (ms)
};
