#pragma once

#include <string>

namespace toolstest
{
/**
 * A FIFO standing in for a Linux joystick device (this machine has no
 * joystick driver): the test writes the driver's 8-byte events into it. Kept
 * open for reading and writing, so the reader sees "no data" rather than an
 * end of file between events.
 */
class JoystickFifo
{
public:
  /** Creates the FIFO at `path`; a test failure when that is not possible. */
  explicit JoystickFifo(const std::string& path);
  ~JoystickFifo();
  JoystickFifo(const JoystickFifo&) = delete;
  JoystickFifo& operator=(const JoystickFifo&) = delete;

  void button(int number, bool down);
  void axis(int number, short value);
  /** Raw bytes, e.g. an incomplete event. */
  void write(const void* data, std::size_t size);

  const std::string& path() const { return fifoPath; }

private:
  void event(unsigned char type, int number, short value);

  std::string fifoPath;
  int descriptor = -1;
};
} // namespace toolstest
