#pragma once

#include <atomic>
#include <string>

namespace testsupport
{
/**
 * Sends standard output to a temporary file for as long as it lives, like
 * ModuleHarness::captureOutput, but lets other threads watch the output while
 * the code under test runs, so that a test can wait for a message instead of
 * sleeping a fixed time:
 *
 *   OutputCapture capture;
 *   std::thread stopper([&] { capture.waitFor("No connection!"); stopRequested = true; });
 *   harness.runCycles(1);
 *   stopper.join();
 *   const std::string output = capture.finish();
 */
class OutputCapture
{
public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  /** Everything written so far (flushes standard output first). */
  std::string soFar() const;
  /** Waits until the output contains the text; false after the time-out or once finished. */
  bool waitFor(const std::string& text, int timeoutMs = 30000) const;
  /** Restores standard output and returns everything written; later calls return the same.
   *  Call it after the threads that watch have ended. */
  std::string finish();

private:
  std::string path;
  int savedDescriptor = -1;
  std::atomic<bool> finished{false};
  std::string output;
};
}
