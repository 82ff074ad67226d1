#pragma once

#include "framework/Representation.h"
#include "modules/tools/representations/TransferPadding.h"

REPRESENTATION_BASE(AudioPredictionRepresentation)

// What another program predicted from the robot's microphones. Only the values
// 1 and 2 mean anything to this program.
class AudioPredictionRepresentation : public AudioPredictionRepresentationBase
{
public:
  int prediction = 0;

  // The transfer format is 8 bytes: the int in host order and 4 zero bytes of
  // padding, as the other program lays the record out.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "prediction", prediction);
    tools::streamTransferPadding(in, out, 4);
  }
};
