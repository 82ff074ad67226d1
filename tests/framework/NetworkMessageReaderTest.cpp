/*
 * Builds protocol messages byte by byte, feeds them to a NetworkMessageReader and checks what it
 * returns. A message starts with a 4-byte total that counts itself, a type byte, a 4-byte name
 * length and the name; data messages add a 4-byte image length and the image. Input goes in
 * through receiveSpace and received, and next is then called until it stops returning messages.
 * Its other answers differ in kind: incomplete means more bytes are needed, invalid is final.
 */
#include "framework/NetworkMessageReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// Copies the integer as it lies in memory, so the tests use the byte order of the machine they run
// on.
void putInt(std::string& out, std::int32_t value)
{
  out.append(reinterpret_cast<const char*>(&value), 4);
}

std::string dataMessage(const std::string& name, const std::string& image)
{
  std::string m;
  // 13 is the fixed part: 4 for the total, 1 for the type and 4 for each of the two lengths.
  // \"FrameInfo\" with 8 image bytes gives 13 + 9 + 8 = 30.
  putInt(m, static_cast<std::int32_t>(13 + name.size() + image.size()));
  m += '\0';
  putInt(m, static_cast<std::int32_t>(name.size()));
  m += name;
  putInt(m, static_cast<std::int32_t>(image.size()));
  m += image;
  return m;
}

std::string requestMessage(const std::string& name)
{
  // The string gets its full size first because writeRequest fills existing memory through a
  // pointer.
  std::string m(NetworkMessageReader::requestSize(static_cast<int>(name.size())), '\0');
  NetworkMessageReader::writeRequest(&m[0], name.data(), static_cast<int>(name.size()));
  return m;
}

// Feeds `bytes` in pieces of at most `piece` bytes, as a socket would.
void feed(NetworkMessageReader& reader, const std::string& bytes, std::size_t piece = 1 << 20)
{
  for(std::size_t offset = 0; offset < bytes.size();)
  {
    int room = 0;
    char* space = reader.receiveSpace(room);
    // Without room the loop would never advance. A failed assertion leaves only this helper, not
    // the test that called it.
    ASSERT_GT(room, 0);
    const std::size_t n = std::min({bytes.size() - offset, piece, static_cast<std::size_t>(room)});
    std::memcpy(space, bytes.data() + offset, n);
    reader.received(static_cast<int>(n));
    offset += n;
  }
}
}

TEST(NetworkMessageReader, RequestIsNinePlusNameBytes)
{
  const std::string m = requestMessage("FrameInfo");
  ASSERT_EQ(18u, m.size());
  NetworkMessageReader reader;
  feed(reader, m);
  NetworkMessage message;
  ASSERT_EQ(NetworkMessageReader::message, reader.next(message));
  EXPECT_EQ(NetworkMessage::request, message.type);
  EXPECT_EQ("FrameInfo", std::string(message.name, message.nameLength));
  EXPECT_EQ(NetworkMessageReader::incomplete, reader.next(message));
}

TEST(NetworkMessageReader, MessagesSplitAndJoinedAnyWayAreReassembled)
{
  // The three messages take 322, 18 and 30 bytes. Pieces of 1 byte split every field, while 4096
  // delivers all 370 bytes at once, so the inner loop must find three messages in a row.
  const std::string stream = dataMessage("JointData", std::string(300, 'j')) + requestMessage("FrameInfo") +
                             dataMessage("FrameInfo", "12345678");
  for(std::size_t piece : {1u, 3u, 17u, 4096u})
  {
    NetworkMessageReader reader;
    int seen = 0;
    for(std::size_t offset = 0; offset < stream.size(); offset += piece)
    {
      feed(reader, stream.substr(offset, piece));
      NetworkMessage message;
      NetworkMessageReader::Status status;
      while((status = reader.next(message)) == NetworkMessageReader::message)
      {
        const std::string name(message.name, message.nameLength);
        if(seen == 0)
        {
          EXPECT_EQ("JointData", name);
          EXPECT_EQ(std::string(300, 'j'), std::string(message.image, message.imageLength));
        }
        else if(seen == 1)
          EXPECT_EQ(NetworkMessage::request, message.type);
        else
          EXPECT_EQ("12345678", std::string(message.image, message.imageLength));
        ++seen;
      }
      ASSERT_EQ(NetworkMessageReader::incomplete, status);
    }
    EXPECT_EQ(3, seen) << "piece " << piece;
    EXPECT_EQ(0, reader.pendingBytes());
  }
}

TEST(NetworkMessageReader, UnknownTypeIsSkippedWhole)
{
  std::string m = requestMessage("Foo");
  // Offset 4 holds the type. The total of 12 stays correct, which is what lets the reader step
  // over the message and land on the next one.
  m[4] = 7;
  NetworkMessageReader reader;
  feed(reader, m + requestMessage("Bar"));
  NetworkMessage message;
  ASSERT_EQ(NetworkMessageReader::message, reader.next(message));
  EXPECT_EQ("Bar", std::string(message.name, message.nameLength));
}

TEST(NetworkMessageReader, LyingLengthsAreRefused)
{
  struct Case
  {
    const char* what;
    std::string bytes;
  };
  // Takes the message by value, so the shared samples stay intact from case to case.
  auto withInt = [](std::string m, std::size_t offset, std::int32_t value) {
    std::memcpy(&m[offset], &value, 4);
    return m;
  };
  const std::string data = dataMessage("FrameInfo", "12345678"); // 30 bytes
  const std::string request = requestMessage("FrameInfo");       // 18 bytes
  // The total lies at offset 0, the name length at 5 and, after the 9 name bytes, the image length
  // at 18. Lengths must match exactly: an image of 8 bytes is refused when declared as 9 or as 7.
  // The 309-byte message is consistent in itself, so only the limit of 255 for names rules it out.
  const Case cases[] = {
    {"total below the header", withInt(request, 0, 8)},
    {"negative total", withInt(request, 0, -5)},
    {"total of the buffer size", withInt(request, 0, NetworkMessageReader::maxTotal)},
    {"negative name length", withInt(request, 5, -1)},
    {"name longer than the message", withInt(request, 5, 10)},
    {"name longer than 255", withInt(withInt(std::string(9 + 300, 'n'), 0, 9 + 300), 5, 300) .replace(4, 1, 1, '\1')},
    {"request with trailing bytes", withInt(request + "xx", 0, 20)},
    {"image longer than the message", withInt(data, 18, 9)},
    {"image shorter than the message", withInt(data, 18, 7)},
    {"negative image length", withInt(data, 18, -8)},
    {"data without room for its image length", withInt(withInt(request, 0, 18), 4, 0).replace(4, 1, 1, '\0')},
  };
  for(const Case& c : cases)
  {
    // Each case needs its own reader, since one refusal would spoil all that follow.
    NetworkMessageReader reader;
    feed(reader, c.bytes);
    NetworkMessage message;
    EXPECT_EQ(NetworkMessageReader::invalid, reader.next(message)) << c.what;
    EXPECT_FALSE(reader.error().empty()) << c.what;
    // The stream is out of step for good.
    feed(reader, request);
    EXPECT_EQ(NetworkMessageReader::invalid, reader.next(message)) << c.what;
  }
}

TEST(NetworkMessageReader, LargeMessageGrowsTheBufferOnlyAsFarAsItsLength)
{
  const std::string image(3000000, 'x');
  NetworkMessageReader reader;
  // next is not called until all 3,000,016 bytes are in, so receiveSpace has to keep providing
  // room by itself.
  feed(reader, dataMessage("Big", image), 65536);
  NetworkMessage message;
  ASSERT_EQ(NetworkMessageReader::message, reader.next(message));
  EXPECT_EQ(static_cast<int>(image.size()), message.imageLength);
}

TEST(NetworkMessageReader, ClaimedLengthAloneDoesNotTakeItsMemory)
{
  // A header claiming almost the largest message, and nothing more yet.
  std::string header;
  // maxTotal itself is refused, which makes this the largest total that still counts as valid;
  // hence incomplete below and not invalid.
  putInt(header, NetworkMessageReader::maxTotal - 1);
  header += '\0';
  putInt(header, 3);
  NetworkMessageReader reader;
  feed(reader, header, header.size());
  NetworkMessage message;
  ASSERT_EQ(NetworkMessageReader::incomplete, reader.next(message));
  int room = 0;
  reader.receiveSpace(room);
  EXPECT_GT(room, 0);
  EXPECT_LE(room, 1 << 17) << "room for what may arrive next, not for the whole claimed length";
}
