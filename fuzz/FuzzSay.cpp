// Any heard text through the say decoder and the reads of every field width,
// as a player reads what any player on the field (an opponent, too) said.
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/SayCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static SayCodec codec;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if(!codec.decode(text))
    return 0;
  for(int bits = 1; bits <= 32; ++bits)
  {
    BitField field(bits);
    if(codec.read(field) < 0)
      break;
  }
  std::string again;
  codec.encode(again);
  return 0;
}
