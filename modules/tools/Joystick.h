#pragma once

#include <array>
#include <string>

/**
 * Reader of a Linux joystick device ("/dev/input/js0" and the like). Polls
 * without ever blocking and keeps, per button and axis number the device
 * reports, the last value and whether the latest poll read a press or a
 * release. A closed device is opened again by the next poll, so a gamepad can
 * be unplugged and plugged in while the program runs.
 *
 * Anything that delivers 8-byte joystick events can stand in for the device
 * (a FIFO, for instance); the count and name queries then fail harmlessly.
 */
class Joystick
{
public:
  static constexpr int numOfNumbers = 256; // button and axis numbers are 8 bits
  static constexpr double axisScale = 32767.0;

  explicit Joystick(const std::string& devicePath);
  ~Joystick();
  Joystick(const Joystick&) = delete;
  Joystick& operator=(const Joystick&) = delete;

  /** Opens the device, prints its name line and consumes its initial events; false when it cannot be opened. */
  bool open();
  /** Reads every pending event; true when at least one was read. Opens a closed device first. */
  bool poll();
  bool isOpen() const { return descriptor >= 0; }

  double getAxis(int number) const { return axes[index(number)]; }
  bool getButton(int number) const { return buttons[index(number)]; }
  bool isPressed(int number) const { return pressed[index(number)]; }
  bool isReleased(int number) const { return released[index(number)]; }
  const char* getName() const { return name; }

private:
  static std::size_t index(int number) { return static_cast<std::size_t>(number) & (numOfNumbers - 1); }
  void close();

  std::string path;
  int descriptor = -1;
  signed char buttonCount = 0;
  signed char axisCount = 0;
  char name[128] = "Unknown";
  std::array<double, numOfNumbers> axes{};
  std::array<bool, numOfNumbers> buttons{};
  std::array<bool, numOfNumbers> pressed{};  // the last event of the button in the latest poll was a press
  std::array<bool, numOfNumbers> released{}; // ... a release
};
