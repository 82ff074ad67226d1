#pragma once

#include <cstddef>
#include <type_traits>

#include "framework/Representation.h"

/**
 * The state of a gamepad as the Linux joystick driver reports it. A plain
 * record: the representation travels as its raw 96 bytes (host byte order),
 * the form other programs that exchange it expect.
 */
struct JoystickDataRecord
{
  static constexpr int numOfAxes = 6;
  static constexpr int numOfButtons = 12;

  bool connected = false;             // the device is open
  bool changed = false;               // this cycle's poll read at least one event
  double axes[numOfAxes] = {};        // raw value / 32767, so about -1..1
  bool buttons[numOfButtons] = {};    // held
  bool pressed[numOfButtons] = {};    // pressed during the last cycle that had events
  bool released[numOfButtons] = {};   // released during the last cycle that had events
};

static_assert(std::is_trivially_copyable_v<JoystickDataRecord>);
static_assert(sizeof(JoystickDataRecord) == 96 && offsetof(JoystickDataRecord, axes) == 8 &&
                offsetof(JoystickDataRecord, buttons) == 56 && offsetof(JoystickDataRecord, released) == 80,
              "the binary form of JoystickData is a fixed 96-byte layout");

REPRESENTATION_OF(JoystickData, JoystickDataRecord)
END_REPRESENTATION
