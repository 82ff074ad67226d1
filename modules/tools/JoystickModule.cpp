/*
 * Polls the gamepad once per cycle in execute and turns the result into two outputs: the raw axes
 * and buttons, and a motion request while the operator has control. Both update methods read the
 * same Joystick object, so they need the poll of this cycle to come first.
 */
#include "modules/tools/JoystickModule.h"

#include "modules/motion/representations/MotionId.h"

namespace
{
// Device button and axis numbers of the gamepad layout the operators use.
constexpr int kickButton2 = 0;      // KICK_2
constexpr int kickButton3 = 2;      // KICK_3
constexpr int goalieButton = 3;
constexpr int walkButton = 6;
constexpr int controlButton = 9;
constexpr int sidewaysAxis = 0;
constexpr int forwardAxis = 1;
constexpr int turnAxis = 2;
constexpr double maxWalkSpeed = 500.0; // mm/s at full deflection
constexpr double maxTurnSpeed = 2.0;   // rad/s at full deflection
} // namespace

JoystickModule::JoystickModule()
{
  // This only stores the path; the first poll opens the device, so a missing gamepad does no harm
  // here.
  joystick = std::make_unique<Joystick>(config.getString("device", "/dev/input/js0"));
}

void JoystickModule::execute()
{
  // A second poll in the same cycle would clear the press and release flags before the updates
  // read them.
  changed = joystick->poll();
}

void JoystickModule::update(JoystickData& joystickData)
{
  joystickData.connected = joystick->isOpen();
  joystickData.changed = changed;
  if(!changed)
    return;
  for(int i = 0; i < JoystickDataRecord::numOfAxes; ++i)
    joystickData.axes[i] = joystick->getAxis(i);
  for(int b = 0; b < JoystickDataRecord::numOfButtons; ++b)
  {
    const bool state = joystick->getButton(b);
    if(joystickData.buttons[b] != state)
      log << "button " << b << " state: " << (state ? 1 : 0) << std::endl;
    joystickData.buttons[b] = state;
    joystickData.pressed[b] = joystick->isPressed(b);
    joystickData.released[b] = joystick->isReleased(b);
  }
}

void JoystickModule::update(JoystickBehaviorOutput& output)
{
  // The flag holds only for the poll that read the press, so holding the button toggles once.
  if(joystick->isPressed(controlButton))
    control = !control;
  // Losing the device takes control away, and after plugging in again the operator has to switch
  // it on anew.
  if(!joystick->isOpen())
  {
    control = false;
    output.active = false;
    return;
  }
  output.active = control;
  if(!control)
    return;

  output.skillRequest.skill = SkillRequest::none;
  MotionRequest& request = output.skillRequest.motionRequest;
  // Standing is the default that the buttons below replace.
  request.motion = MotionId::STAND;
  if(joystick->getButton(walkButton))
  {
    request.motion = MotionId::WALK;
    // The signs are reversed from device to robot: axis 1 at -0.5 gives 250 mm/s forward.
    request.walkRequest = Pose2D(-maxTurnSpeed * joystick->getAxis(turnAxis),
                                 -maxWalkSpeed * joystick->getAxis(forwardAxis),
                                 -maxWalkSpeed * joystick->getAxis(sidewaysAxis));
    latchedMotion = MotionId::WALK;
  }
  if(joystick->getButton(kickButton3))
    request.motion = MotionId::KICK_3;
  if(joystick->getButton(kickButton2))
    request.motion = MotionId::KICK_2;
  if(joystick->getButton(goalieButton))
  {
    latchedMotion = MotionId::GOALIE_MOTION;
    request.motion = MotionId::GOALIE_MOTION;
  }
  else if(latchedMotion >= 1)
    request.motion = latchedMotion;
}

MAKE_MODULE(JoystickModule)
