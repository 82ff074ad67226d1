/*
 * Holds the stop flag and exit status, and the two ways to set them.
 */
#include "framework/StopFlag.h"

#include <csignal>
#include <unistd.h>

std::atomic<bool> stopRequested(false);

extern "C" void handleSigInt(int signal)
{
  static const char message[] = "\nCtrl+C pressed.\n";
  // printf may hold the stdout lock that the interrupted code owns.
  if(signal == SIGINT)
  {
    const ssize_t written = write(STDOUT_FILENO, message, sizeof(message) - 1);
    (void)written;
  }
  stopRequested.store(true, std::memory_order_relaxed);
}

std::atomic<int> exitStatus(0);

void stopWithStatus(int status)
{
  int current = exitStatus.load();
  // A failed exchange reloads current, so the loop ends once the stored status is at least this
  // one: 1 after 2 leaves 2.
  while(current < status && !exitStatus.compare_exchange_weak(current, status))
  {
  }
  stopRequested.store(true);
}
