#pragma once

#include <cstdint>

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "modules/body/representations/ArmContact.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"

MODULE(ArmContactProvider)
  REQUIRES(JointRequest)
  REQUIRES(JointData)
  REQUIRES(FrameInfo)
  PROVIDES(ArmContact)
END_MODULE

// Detects a blocked arm from the mean difference between requested and
// measured shoulder pitch over the last 50 cycles. A contact is held for
// `wait` ms and followed by a pause of `timeout` ms without reports for that
// arm; an unpowered arm (hardness 0) keeps its pause running.
class ArmContactProvider : public ArmContactProviderBase
{
public:
  static constexpr int bufferSize = 50;

  ArmContactProvider();

  void execute() override;
  void update(ArmContact& armContact) override;

private:
  // Contact and pause state of one arm; stamps in FrameInfo ms.
  struct Arm
  {
    bool contact = false;
    std::uint32_t contactStart = 0;
    bool pause = false;
    std::uint32_t pauseStart = 0;
  };

  // One arm's update: joint is its shoulder pitch, direction its field of ArmContact.
  void updateArm(Arm& arm, int joint, int& direction, std::uint32_t now, float threshold, std::uint32_t wait,
                 std::uint32_t timeout);

  ConfigValue<double> threshold; // rad, compared in single precision
  ConfigValue<int> wait;         // ms
  ConfigValue<int> timeout;      // ms

  JointValues differences[bufferSize]; // requested minus measured, one per cycle
  int index = bufferSize - 1;          // newest entry
  int count = 0;                       // entries filled, at most bufferSize
  Arm left;
  Arm right;
};
