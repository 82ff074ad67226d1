#pragma once

#include "framework/Representation.h"
#include "modules/tools/representations/TransferPadding.h"

REPRESENTATION_BASE(ExampleRep2)

// What ExampleModule2 derives from ExampleRep.
class ExampleRep2 : public ExampleRep2Base
{
public:
  int value = 5;

  // 8 bytes in the binary form: the int in host order and 4 bytes of padding,
  // the record's in-memory layout.
  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "value", value);
    tools::streamTransferPadding(in, out, 4);
  }
};
