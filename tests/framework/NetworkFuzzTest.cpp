/*
 * Generates random input for NetworkMessageReader and DebugCommandReader, hands it over in random
 * pieces and checks the bounds of what comes back. One helper draws bytes from an alphabet; the
 * other builds a well-formed message and distorts at most one of its length fields. After each
 * piece the reader is drained before more is added, as a receiving loop would do. Fixed seeds let
 * a failing round be repeated.
 */
#include "framework/DebugCommandReader.h"
#include "framework/NetworkMessageReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

// Bounded random fuzzing of the two readers that take bytes from the network:
// whatever arrives, in whatever pieces, they must neither crash nor read out of
// bounds (run under the sanitizer builds to catch the latter), and every
// message they return must lie inside what was received.
namespace
{
// The alphabet must not be empty, since its size minus one is the upper bound of the draw. The
// length may be anything from 0 to maxLength inclusive.
std::string randomBytes(std::mt19937& rng, std::size_t maxLength, const std::string& alphabet)
{
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::string bytes(length(rng), '\0');
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for(char& c : bytes)
    c = alphabet[pick(rng)];
  return bytes;
}

// Messages that are nearly valid find more paths than pure noise.
std::string mutatedMessage(std::mt19937& rng)
{
  std::uniform_int_distribution<int> small(-20, 300);
  std::string name = randomBytes(rng, 40, "abcXYZ");
  // The explicit length keeps the leading zero byte, and the split literal stops the hex escape
  // from swallowing the letters after it.
  std::string image = randomBytes(rng, 200, std::string("\0\1\xff" "ab", 5));
  std::int32_t total = static_cast<std::int32_t>(13 + name.size() + image.size());
  std::int32_t nameLength = static_cast<std::int32_t>(name.size());
  std::int32_t imageLength = static_cast<std::int32_t>(image.size());
  // Cases 4 and 5 change nothing, so about a third of the messages keep consistent lengths. Case 3
  // can yield any 32-bit total, negative ones included.
  switch(rng() % 6)
  {
    case 0: total += small(rng); break;
    case 1: nameLength += small(rng); break;
    case 2: imageLength += small(rng); break;
    case 3: total = static_cast<std::int32_t>(rng()); break;
    default: break;
  }
  std::string m(reinterpret_cast<const char*>(&total), 4);
  m += static_cast<char>(rng() % 3);
  m.append(reinterpret_cast<const char*>(&nameLength), 4);
  m += name;
  m.append(reinterpret_cast<const char*>(&imageLength), 4);
  m += image;
  return m;
}
}

TEST(NetworkFuzz, MessageReaderSurvivesArbitraryInput)
{
  std::mt19937 rng(20240611);
  for(int round = 0; round < 20000; ++round)
  {
    std::string stream;
    for(int i = rng() % 6; i >= 0; --i)
      stream += (rng() % 4 == 0) ? randomBytes(rng, 64, std::string("\0\1\x09\xff" "ab", 6)) : mutatedMessage(rng);
    NetworkMessageReader reader;
    std::size_t offset = 0;
    while(offset < stream.size())
    {
      int room = 0;
      char* space = reader.receiveSpace(room);
      ASSERT_GT(room, 0);
      // At least 1 and at most 50 bytes, cut to what is left and what fits, so the loop advances
      // every time and messages get split at arbitrary points.
      const std::size_t n = std::min<std::size_t>({stream.size() - offset, static_cast<std::size_t>(room), 1 + rng() % 50});
      std::memcpy(space, stream.data() + offset, n);
      reader.received(static_cast<int>(n));
      offset += n;
      NetworkMessage message;
      NetworkMessageReader::Status status;
      while((status = reader.next(message)) == NetworkMessageReader::message)
      {
        ASSERT_GE(message.nameLength, 0);
        ASSERT_LE(message.nameLength, NetworkMessageReader::maxNameLength);
        if(message.type == NetworkMessage::data)
        {
          ASSERT_GE(message.imageLength, 0);
        }
      }
      // The rest of the stream is given up, because a reader does not recover from an invalid
      // message.
      if(status == NetworkMessageReader::invalid)
        break;
    }
  }
}

TEST(NetworkFuzz, DebugCommandReaderSurvivesArbitraryInput)
{
  std::mt19937 rng(77);
  const std::string alphabet("dr get set watch \"\n\r\t\0x:", 24);
  for(int round = 0; round < 20000; ++round)
  {
    // Chunks of up to 120 bytes exceed the limit of 64, so overlong lines occur regularly.
    DebugCommandReader reader(64);
    for(int chunk = rng() % 8; chunk >= 0; --chunk)
    {
      const std::string bytes = randomBytes(rng, 120, alphabet);
      reader.append(bytes.data(), bytes.size());
      std::string line;
      while(reader.nextLine(line))
      {
        ASSERT_EQ(std::string::npos, line.find('\n'));
        ASSERT_EQ(std::string::npos, line.find('\0'));
        ASSERT_LE(line.size(), 64u);
        // Lines often have fewer than four words, so this also asks for missing ones; their start
        // must still lie within 0 and the line's length.
        for(int w = 0; w < 4; ++w)
        {
          const int start = getWordStart(line, w);
          ASSERT_GE(start, 0);
          ASSERT_LE(start, static_cast<int>(line.size()));
          ASSERT_LE(getWord(line, w).size(), line.size());
        }
      }
      ASSERT_LE(reader.pendingBytes(), 64u);
    }
  }
}
