#pragma once

#include <array>
#include <vector>

#include "framework/Representation.h"

REPRESENTATION_BASE(MicFrequencies)

// Values per microphone from another program (what they mean is that
// program's business; this one only copies them). Arrives through a "network"
// line; without one it stays empty.
class MicFrequencies : public MicFrequenciesBase
{
public:
  static constexpr int numOfChannels = 4;
  // Largest size accepted from a stream that cannot tell how much data it
  // holds (the text form, whose blocks carry no values).
  static constexpr int maxUncheckedSize = 1 << 18;

  int size = 0; // values per channel
  std::array<std::vector<double>, numOfChannels> channels;

  // "size", then each channel, 0 first, as one unnamed block of size doubles
  // in host order. A size that the received data cannot hold is refused with
  // a message and leaves the representation as it was; a new size replaces
  // the arrays, the same size overwrites them.
  void serialize(InStream* in, OutStream* out) override;
};
