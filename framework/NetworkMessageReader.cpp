/*
 * Cuts a byte stream into protocol messages without copying them out of the buffer. A caller asks
 * receiveSpace for room, reports the byte count through received, then calls next until it stops
 * returning message. Two offsets carry the state: bytes before consumed have been handed out,
 * bytes from there to filled still wait. Once a check fails, the reader stays broken and next
 * keeps answering invalid.
 */
#include "framework/NetworkMessageReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// Receives go into at least this much room, so that small messages arrive in
// few system calls; larger messages enlarge the buffer as they need.
constexpr int minimumReceiveRoom = 65536;
}

NetworkMessageReader::NetworkMessageReader()
{
  buffer.resize(minimumReceiveRoom);
}

std::int32_t NetworkMessageReader::readInt(const char* p)
{
  // Copied bytewise because the integers can sit at unaligned offsets; the name length, for
  // example, starts at byte 5 of a message.
  std::int32_t value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

char* NetworkMessageReader::receiveSpace(int& size)
{
  // Moves the unfinished rest to the front, so a message in progress starts at offset 0, where its
  // length is read below. This overwrites the bytes that messages from next() point to.
  if(consumed > 0)
  {
    std::memmove(buffer.data(), buffer.data() + consumed, static_cast<std::size_t>(filled - consumed));
    filled -= consumed;
    consumed = 0;
  }
  std::size_t needed = static_cast<std::size_t>(filled) + minimumReceiveRoom;
  if(filled >= 4)
  {
    // The length was checked by next() before anyone asks for more room. The
    // buffer grows with what has arrived (at most doubling), not at once to
    // the length a peer claims: a header alone must not hold megabytes.
    const std::int32_t total = readInt(buffer.data());
    // With 100000 bytes of a 1000000 byte message received, needed goes from 165536 to 200000;
    // later calls keep doubling until the total is reached.
    if(!broken && total >= headerSize && total < maxTotal && static_cast<std::size_t>(total) > needed)
      needed = std::min(static_cast<std::size_t>(total), std::max(needed, 2 * static_cast<std::size_t>(filled)));
  }
  // Caps the growth at maxTotal, while the filled + 1 term still leaves room for at least one
  // byte.
  if(needed > static_cast<std::size_t>(maxTotal))
    needed = std::max<std::size_t>(static_cast<std::size_t>(maxTotal), static_cast<std::size_t>(filled) + 1);
  if(buffer.size() < needed)
    buffer.resize(needed);
  size = static_cast<int>(buffer.size()) - filled;
  return buffer.data() + filled;
}

void NetworkMessageReader::received(int n)
{
  // Zero and negative results of a receive leave the state unchanged, so the caller has to
  // recognise a closed or failed connection itself.
  if(n > 0)
    filled += n;
}

NetworkMessageReader::Status NetworkMessageReader::fail(const std::string& text)
{
  broken = true;
  errorText = text;
  return invalid;
}

NetworkMessageReader::Status NetworkMessageReader::next(NetworkMessage& result)
{
  for(;;)
  {
    if(broken)
      return invalid;
    const int available = filled - consumed;
    if(available < 4)
      return incomplete;
    const char* p = buffer.data() + consumed;
    const std::int32_t total = readInt(p);
    if(total < headerSize || total >= maxTotal)
      return fail("message length " + std::to_string(total) + " out of range");
    // Nothing is consumed yet, so the next call parses the same header again once more bytes have
    // arrived.
    if(available < total)
      return incomplete;

    const int type = static_cast<unsigned char>(p[4]);
    const std::int32_t nameLength = readInt(p + 5);
    if(type != NetworkMessage::data && type != NetworkMessage::request)
    {
      // Unknown types are skipped whole; their length has been checked.
      consumed += total;
      continue;
    }
    if(nameLength < 0 || nameLength > maxNameLength || nameLength > total - headerSize)
      return fail("name length " + std::to_string(nameLength) + " does not fit a message of " + std::to_string(total) + " bytes");

    result.type = type;
    result.name = p + headerSize;
    result.nameLength = nameLength;
    result.image = nullptr;
    result.imageLength = 0;
    if(type == NetworkMessage::request)
    {
      if(total != headerSize + nameLength)
        return fail("request of " + std::to_string(total) + " bytes for a name of " + std::to_string(nameLength));
    }
    else
    {
      if(total - headerSize - nameLength < 4)
        return fail("data message of " + std::to_string(total) + " bytes has no room for its image length");
      const std::int32_t imageLength = readInt(p + headerSize + nameLength);
      // The two lengths must agree exactly: a total of 27 with a name of 4 leaves 27 - 13 - 4 = 10
      // bytes, and any other image length is refused.
      if(imageLength < 0 || imageLength != total - dataHeaderSize - nameLength)
        return fail("image length " + std::to_string(imageLength) + " does not match a message of " + std::to_string(total) + " bytes");
      result.image = p + dataHeaderSize + nameLength;
      result.imageLength = imageLength;
    }
    consumed += total;
    return message;
  }
}

int NetworkMessageReader::writeRequest(char* out, const char* name, int nameLength)
{
  // The caller guarantees the room in `out` and a name length within maxNameLength; neither is
  // checked here.
  const std::int32_t total = headerSize + nameLength;
  const std::int32_t length = nameLength;
  std::memcpy(out, &total, 4);
  out[4] = static_cast<char>(NetworkMessage::request);
  std::memcpy(out + 5, &length, 4);
  std::memcpy(out + headerSize, name, static_cast<std::size_t>(nameLength));
  return total;
}
