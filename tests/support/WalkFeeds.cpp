/*
 * Sets the start values of the fed representations and advances the fed clock for tests of the
 * walk modules.
 */
#include "support/WalkFeeds.h"

#include <cmath>

#include "modules/motion/representations/MotionId.h"
#include "support/ModuleLists.h"

namespace walktest
{
bool ReachabilityStandIn::check(const Pose3D& foot, int) const
{
  // The bound is strict and looks at x alone: with maxX 0.1, a foot at 0.1 is refused, whatever
  // its y or z.
  return everything || std::fabs(foot.translation.x) < maxX;
}

void start(FrameInfo& frameInfo)
{
  frameInfo.time = 10.;
  frameInfo.timeMs = 10000;
  frameInfo.frameNumber = 500;
}

void start(GroundContactState& groundContactState)
{
  groundContactState.contact = true;
}

void start(MotionSelection& motionSelection)
{
  motionSelection.target = MotionId::WALK;
  motionSelection.ratios[MotionId::WALK] = 1.f;
}

void start(PlayerInfo& playerInfo)
{
  playerInfo.unum = 6;
}

void WalkHarness::tick()
{
  FrameInfo& f = fed<FrameInfo>();
  f.timeMs += 20;
  // Derived from timeMs rather than incremented, so rounding errors do not add up.
  f.time = f.timeMs / 1000.;
  ++f.frameNumber;
}

std::string WalkHarness::configuration(const std::vector<std::string>& moduleLines)
{
  return testsupport::mainProcessConfig(moduleLines);
}
} // namespace walktest
