/*
 * Reports blocked arms by averaging how far the shoulder pitch lags its request. execute() stores
 * one difference per cycle in a ring buffer, and update() passes each arm with its own state
 * through updateArm(), which steps from idle to contact to pause and back.
 */
#include "modules/body/ArmContactProvider.h"

#include <algorithm>

#include "modules/simulation/representations/JointId.h"

namespace
{
// The unsigned difference wraps correctly when the 32-bit time does.
bool olderThan(std::uint32_t now, std::uint32_t stamp, std::uint32_t limit)
{
  return now - stamp > limit;
}
} // namespace

ArmContactProvider::ArmContactProvider()
  : threshold(config.bindDouble("threshold", 0.03)),
    wait(config.bindInt("wait", 3000)),
    timeout(config.bindInt("timeout", 2000))
{}

void ArmContactProvider::execute()
{
  // The index starts at the last slot, so the first entry lands in slot 0.
  index = (index + 1) % bufferSize;
  count = std::min(count + 1, bufferSize);
  differences[index] = getJointRequest()->joints - getJointData()->joints;
}

void ArmContactProvider::updateArm(Arm& arm, int joint, int& direction, std::uint32_t now, float limit,
                                   std::uint32_t holdTime, std::uint32_t pauseTime)
{
  if(getJointRequest()->joints[joint].hardness == 0.f)
  {
    // Restarted on each call while hardness is 0, so the pause time counts from the last unpowered
    // cycle.
    arm.pause = true;
    arm.pauseStart = now;
  }

  float sum = 0.f;
  // Walks back from the newest entry, so a partly filled buffer contributes only its stored
  // entries.
  for(int i = 0, k = index; i < count; ++i, k = (k + bufferSize - 1) % bufferSize)
    sum += differences[k][joint].angle;

  if(arm.pause && olderThan(now, arm.pauseStart, pauseTime))
    arm.pause = false;
  if(arm.contact && olderThan(now, arm.contactStart, holdTime))
  {
    arm.contact = false;
    // The pause set here also blocks the detection below in this same call.
    arm.pause = true;
    arm.pauseStart = now;
    direction = 0;
  }
  if(!arm.contact && !arm.pause && count > 0)
  {
    const float mean = sum / static_cast<float>(count);
    if(mean > limit || mean < -limit)
    {
      // 1 means the request exceeds the measurement: with limit 0.03, a mean of 0.05 gives 1 and
      // -0.05 gives 2.
      direction = mean > limit ? 1 : 2;
      arm.contact = true;
      arm.contactStart = now;
    }
    else
      direction = 0;
  }
}

void ArmContactProvider::update(ArmContact& armContact)
{
  const float limit = static_cast<float>(threshold.get());
  const std::uint32_t holdTime = static_cast<std::uint32_t>(wait.get());
  const std::uint32_t pauseTime = static_cast<std::uint32_t>(timeout.get());
  const std::uint32_t now = static_cast<std::uint32_t>(getFrameInfo()->timeMs);
  updateArm(right, rShoulderPitch, armContact.directionRight, now, limit, holdTime, pauseTime);
  updateArm(left, lShoulderPitch, armContact.directionLeft, now, limit, holdTime, pauseTime);
}

MAKE_MODULE(ArmContactProvider)
