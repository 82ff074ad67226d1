/*
 * Each event travels as one whole js_event: button and axis choose the type, event fills the
 * record, and write pushes its bytes through the descriptor held from constructor to destructor.
 */
#include "JoystickFifo.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace toolstest
{
JoystickFifo::JoystickFifo(const std::string& path) : fifoPath(path)
{
  EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
  // Opening for both directions does not wait for a reader, so events can be queued before the
  // module opens the path.
  descriptor = open(path.c_str(), O_RDWR | O_NONBLOCK);
  EXPECT_GE(descriptor, 0) << path;
}

JoystickFifo::~JoystickFifo()
{
  if(descriptor >= 0)
    close(descriptor);
}

void JoystickFifo::write(const void* data, std::size_t size)
{
  EXPECT_EQ(::write(descriptor, data, size), static_cast<ssize_t>(size));
}

void JoystickFifo::event(unsigned char type, int number, short value)
{
  js_event e{};
  e.type = type;
  e.number = static_cast<unsigned char>(number);
  e.value = value;
  write(&e, sizeof(e));
}

void JoystickFifo::button(int number, bool down)
{
  event(JS_EVENT_BUTTON, number, down ? 1 : 0);
}

void JoystickFifo::axis(int number, short value)
{
  event(JS_EVENT_AXIS, number, value);
}
} // namespace toolstest
