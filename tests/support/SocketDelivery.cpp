/*
 * Polls the kernel's count of unacknowledged bytes on a socket every millisecond until it reaches
 * zero.
 */
#include "SocketDelivery.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>

namespace testsupport
{
bool waitForDelivery(int socketDescriptor, int timeoutMs)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for(;;)
  {
    int unacknowledged = 0; // bytes sent but not acknowledged, or not sent yet
    if(ioctl(socketDescriptor, SIOCOUTQ, &unacknowledged) != 0)
      return false;
    // Tested before the deadline, so even a timeout of 0 succeeds when nothing is outstanding.
    if(unacknowledged == 0)
      return true;
    if(std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
}
