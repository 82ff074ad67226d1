#pragma once

// Setters for values a test feeds through ModuleHarness::set<R>() whose
// fields depend on each other.

#include "modules/body/representations/FallState.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "support/ModuleHarness.h"

namespace testsupport
{
/**
 * Feeds Rs at their defaults, then `fill` sets a folder's usual values on
 * what the harness feeds, e.g. feed<FrameInfo, RobotPose>(harness, fillDefaults).
 */
template <class... Rs>
void feed(ModuleHarness& harness, void (*fill)(ModuleHarness&))
{
  harness.setDefaults<Rs...>();
  fill(harness);
}

/** The fed frame time (ms and s). */
void setTime(ModuleHarness& harness, int timeMs);
/** Advances the fed frame time by the given milliseconds. */
void advanceTime(ModuleHarness& harness, int milliseconds);
/** The fed fall state of an orientation: fallen for the tilted and fallen codes 1 to 6. */
void setFall(ModuleHarness& harness, FallOrientation orientation);
} // namespace testsupport
