// Any bytes from a "network" peer, in pieces, through the message reader.
#include "framework/NetworkMessageReader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  NetworkMessageReader reader;
  const std::size_t piece = size ? 1 + data[0] % 97 : 1;
  std::size_t offset = 0;
  while(offset < size)
  {
    int room = 0;
    char* space = reader.receiveSpace(room);
    if(room <= 0)
      __builtin_trap(); // a reader that cannot take more bytes would stall the peer for good
    std::size_t n = size - offset < piece ? size - offset : piece;
    if(n > static_cast<std::size_t>(room))
      n = static_cast<std::size_t>(room);
    std::memcpy(space, data + offset, n);
    reader.received(static_cast<int>(n));
    offset += n;
    NetworkMessage message;
    NetworkMessageReader::Status status;
    while((status = reader.next(message)) == NetworkMessageReader::message)
    {
    }
    if(status == NetworkMessageReader::invalid)
      break;
  }
  return 0;
}
