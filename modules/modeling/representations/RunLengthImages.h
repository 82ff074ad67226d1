#pragma once

#include <cstdint>
#include <vector>

#include "framework/Representation.h"

// One run-length coded camera image as the camera side of another program codes
// it. Nothing here creates or reads the runs, so they do not travel: a received
// image is always empty rather than a list of runs in a coding nobody checks.
class RunLengthImage : public Streamable
{
public:
  std::vector<std::uint32_t> runs;

  void serialize(InStream*, OutStream*) override {}
};

// The run-length coded images of both cameras (upper first). Nothing in this
// program requires it, so no module configuration line can make it available.
REPRESENTATION_BASE(RunLengthImages)
class RunLengthImages : public RunLengthImagesBase
{
public:
  RunLengthImage images[2];

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "images[0]", images[0]);
    streamMember(in, out, "images[1]", images[1]);
  }
};
