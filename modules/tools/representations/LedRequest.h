#pragma once

#include <array>

#include "framework/Representation.h"
#include "modules/tools/representations/TransferPadding.h"

STREAMABLE_DATA(LedColor,
  (float, red, 0.f),
  (float, green, 0.f),
  (float, blue, 0.f))
END_STREAMABLE_DATA

REPRESENTATION_BASE(LedRequest)

// Brightness of the robot's LEDs, 0 off to 1 full, for the program that drives
// them. Which physical LED each entry is belongs to that program.
class LedRequest : public LedRequestBase
{
public:
  static constexpr int numOfSingleLeds = 20;
  static constexpr int numOfColorLeds = 19;

  std::array<float, numOfSingleLeds> intensities = {};
  std::array<LedColor, numOfColorLeds> colors = {};

  // The transfer format is 312 bytes: the 20 intensities, then red, green and
  // blue of each colour LED (floats in host order), then 4 zero bytes of
  // padding, as the other program lays the record out.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "intensities", intensities);
    streamMember(in, out, "colors", colors);
    tools::streamTransferPadding(in, out, 4);
  }
};
