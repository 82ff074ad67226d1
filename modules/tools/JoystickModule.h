#pragma once

#include <memory>

#include "framework/Module.h"
#include "modules/tools/Joystick.h"
#include "modules/tools/representations/JoystickBehaviorOutput.h"
#include "modules/tools/representations/JoystickData.h"

MODULE(JoystickModule)
  PROVIDES(JoystickData)
  PROVIDES(JoystickBehaviorOutput)
END_MODULE

/**
 * A gamepad drives the robot. Button 9 switches joystick control on and off;
 * while it is on, the behaviour output (taken before every other) stands,
 * walks while button 6 is held (axis 1 forward, axis 0 sideways, axis 2
 * turning), kicks with button 0 or 2 and plays the goalie motion from a press
 * of button 3 until button 6 is held again. Button and axis numbers are the
 * device's.
 */
class JoystickModule : public JoystickModuleBase
{
public:
  JoystickModule();

  void execute() override;
  void update(JoystickData& joystickData) override;
  void update(JoystickBehaviorOutput& joystickBehaviorOutput) override;

private:
  std::unique_ptr<Joystick> joystick;
  bool changed = false;
  bool control = false;
  int latchedMotion = 0; // MotionId kept until walking is asked for again
};
