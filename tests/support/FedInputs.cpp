/*
 * Sets fed frame times and fall states with their dependent fields in step: 1500 ms also gives 1.5
 * s, and orientation codes 1 to 6 also set fallen.
 */
#include "FedInputs.h"

namespace testsupport
{
void setTime(ModuleHarness& harness, int timeMs)
{
  FrameInfo& frame = harness.fed<FrameInfo>();
  frame.timeMs = timeMs;
  frame.time = timeMs / 1000.0;
}

void advanceTime(ModuleHarness& harness, int milliseconds)
{
  setTime(harness, harness.fed<FrameInfo>().timeMs + milliseconds);
}

void setFall(ModuleHarness& harness, FallOrientation orientation)
{
  FallState& fall = harness.fed<FallState>();
  fall.orientation = orientation;
  const int code = static_cast<int>(orientation);
  fall.fallen = code >= 1 && code <= 6;
}
} // namespace testsupport
