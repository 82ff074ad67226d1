#include "modules/tools/Joystick.h"

#include "framework/Logging.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

Joystick::Joystick(const std::string& devicePath) : path(devicePath) {}

Joystick::~Joystick()
{
  close();
}

void Joystick::close()
{
  if(descriptor >= 0)
    ::close(descriptor);
  descriptor = -1;
}

bool Joystick::open()
{
  descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if(descriptor < 0)
    return false;
  if(ioctl(descriptor, JSIOCGBUTTONS, &buttonCount) < 0)
    buttonCount = 0;
  if(ioctl(descriptor, JSIOCGAXES, &axisCount) < 0)
    axisCount = 0;
  if(ioctl(descriptor, JSIOCGNAME(sizeof(name)), name) < 0)
    std::strcpy(name, "Unknown");
  name[sizeof(name) - 1] = '\0';
  logging::info("Name: %s Axes: %d Buttons: %d\n", name, axisCount, buttonCount);
  poll();
  return true;
}

bool Joystick::poll()
{
  // All flags, not only those below the reported button count: a device
  // that cannot report its count must not keep a press for ever.
  pressed.fill(false);
  released.fill(false);
  if(descriptor < 0 && (!open() || descriptor < 0))
    return false; // not there, or lost again while its initial state was read

  bool eventRead = false;
  for(;;)
  {
    js_event event;
    const ssize_t count = ::read(descriptor, &event, sizeof(event));
    if(count < 0)
    {
      if(errno == EAGAIN || errno == EINTR)
        return eventRead;
      logging::error("joystick read failed: %s\n", std::strerror(errno));
      close();
      return eventRead;
    }
    if(count != static_cast<ssize_t>(sizeof(event)))
    {
      logging::info("Unexpected bytes from joystick: %d\n", static_cast<int>(count));
      return eventRead;
    }
    // The driver's initial events (JS_EVENT_INIT) count as ordinary ones.
    const std::size_t number = index(event.number);
    if(event.type & JS_EVENT_AXIS)
      axes[number] = event.value / axisScale;
    else if(event.type & JS_EVENT_BUTTON)
    {
      buttons[number] = event.value == 1;
      pressed[number] = event.value == 1;
      released[number] = event.value == 0;
    }
    eventRead = true;
  }
}
