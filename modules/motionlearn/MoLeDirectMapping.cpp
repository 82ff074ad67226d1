/*
 * Passes one recorded frame per cycle on as the joint request, picked by the trial's frame number.
 */
#include "modules/motionlearn/MoLeDirectMapping.h"

#include <algorithm>

void MoLeDirectMapping::update(MoLeJointOutput& output)
{
  output.active = getMoLeState()->active;
  if(!output.active)
    return;
  const auto& frames = getMoLeAngleInput()->frames;
  if(frames.empty())
  {
    output.active = false; // nothing recorded to replay
    return;
  }
  // With 100 frames, frame 120 replays index 99; size() - 1 relies on the empty check above.
  const std::size_t i = std::min<std::size_t>(unsigned(getMoLeState()->frame), frames.size() - 1);
  output.joints = frames[i].joints;
  output.useSpeeds = false;
  output.abortTrial = false;
  output.mappingName = "direct";
}

MAKE_MODULE(MoLeDirectMapping)
