#pragma once

#include "framework/Module.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"

MODULE(MoLeFileReader)
  PROVIDES(MoLeAngleInput)
END_MODULE

/**
 * Provides the motion to imitate: the file "file" (and its "<file>.seed"
 * companion), resampled every "timestep" ms, read once and then kept. While
 * the motion is empty every update tries again.
 */
class MoLeFileReader : public MoLeFileReaderBase
{
public:
  MoLeFileReader();
  void init() override;
  void update(MoLeAngleInput& input) override;

private:
  int timeStep = 20; // ms
};
