#pragma once

#include "framework/Representation.h"
#include "modules/behavior2/representations/BehaviorOutput.h"

// The joystick's behaviour output; when active the behaviour combinator takes
// it before every other output.
REPRESENTATION_OF(JoystickBehaviorOutput, BehaviorOutput)
END_REPRESENTATION
