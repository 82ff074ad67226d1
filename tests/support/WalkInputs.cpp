/*
 * Holds the single record of inputs that tests write and the WalkInputs module publishes, with
 * helpers to reset it and step its clock.
 */
#include "support/WalkInputs.h"

#include <cmath>

MAKE_MODULE(WalkInputs)

namespace walktest
{
bool ReachabilityStandIn::check(const Pose3D& foot, int) const
{
  return everything || std::fabs(foot.translation.x) < maxX;
}

Inputs& inputs()
{
  static Inputs values;
  return values;
}

void reset()
{
  // The record is overwritten in place, so pointers to its model and reachability members handed
  // out earlier stay valid.
  Inputs& in = inputs();
  in = Inputs();
  in.frameInfo.time = 10.;
  in.frameInfo.timeMs = 10000;
  in.frameInfo.frameNumber = 500;
  in.groundContactState.contact = true;
  in.motionSelection.target = MotionId::WALK;
  in.motionSelection.ratios[MotionId::WALK] = 1.f;
  in.playerInfo.unum = 6;
}

void tick()
{
  FrameInfo& f = inputs().frameInfo;
  f.timeMs += 20;
  f.time = f.timeMs / 1000.;
  ++f.frameNumber;
}

std::string processConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& line : lines)
    text += line + "\n";
  return text;
}
} // namespace walktest
