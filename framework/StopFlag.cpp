#include "framework/StopFlag.h"

#include <unistd.h>

std::atomic<bool> stopRequested(false);
std::atomic<int> requestedExitStatus(0);

extern "C" void handleSigInt(int)
{
  static const char message[] = "\nCtrl+C pressed.\n";
  // printf may hold the stdout lock that the interrupted code owns.
  const ssize_t written = write(STDOUT_FILENO, message, sizeof(message) - 1);
  (void)written;
  stopRequested.store(true, std::memory_order_relaxed);
}
