#pragma once

#include "framework/Streams.h"

namespace tools
{
// Zero bytes that the binary transfer format of a device record carries after
// its last member (the other program's record is 8-byte aligned); the text
// form has none. Read padding is skipped.
inline void streamTransferPadding(InStream* in, OutStream* out, int bytes)
{
  unsigned char zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  if(out && out->binary)
    out->writeData(zeros, bytes);
  else if(in && in->binary)
    in->reader->readBlock(zeros, bytes, *in->stream);
}
} // namespace tools
