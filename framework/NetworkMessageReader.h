#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One message of the representation network protocol, as found in a
// NetworkMessageReader's buffer (valid until the reader is used again).
struct NetworkMessage
{
  enum Type
  {
    data = 0,
    request = 1
  };

  int type = 0;
  const char* name = nullptr;
  int nameLength = 0;
  const char* image = nullptr; // data messages: the representation's binary image
  int imageLength = 0;
};

// Reassembles the messages of one connection of the representation network
// protocol. Every message is: int32 total length (these four bytes included),
// one type byte (1 request, 0 data), int32 name length L, the name, and for
// data an int32 image length N and the image; integers in the machine's byte
// order. Each connection has its own reader, so a peer that stops in the middle
// of a message only delays itself.
//
// Everything a peer sends is checked before it is used: 9 <= total < maxTotal,
// 0 <= L <= maxNameLength, a request exactly 9 + L bytes, a data message
// exactly 13 + L + N bytes with N >= 0. A message of another type is skipped
// whole. Any violation is reported as invalid; the connection must then be
// dropped, since the byte stream can no longer be trusted to be in step.
class NetworkMessageReader
{
public:
  static constexpr int maxTotal = 10000000;    // exclusive bound on one message
  static constexpr int maxNameLength = 255;
  static constexpr int headerSize = 9;         // total, type, name length
  static constexpr int dataHeaderSize = 13;    // ... and the image length

  enum Status
  {
    incomplete, // no complete message buffered; receive more
    message,    // `next` filled a message
    invalid     // the peer broke the protocol; see error()
  };

  NetworkMessageReader();

  // Where the next receive may write, and how much; at least one byte. The
  // buffer grows with the message in progress, up to its checked length.
  char* receiveSpace(int& size);
  // `n` bytes were received into the space returned by receiveSpace.
  void received(int n);

  Status next(NetworkMessage& message);

  const std::string& error() const { return errorText; }
  // Bytes of unfinished messages held back.
  int pendingBytes() const { return filled - consumed; }

  // Writes a message into `out` (which must hold messageSize bytes); returns
  // the bytes written.
  static int writeRequest(char* out, const char* name, int nameLength);
  static int requestSize(int nameLength) { return headerSize + nameLength; }

private:
  static std::int32_t readInt(const char* p);
  Status fail(const std::string& text);

  std::vector<char> buffer;
  int filled = 0;   // bytes received into buffer
  int consumed = 0; // bytes of complete messages already returned
  bool broken = false;
  std::string errorText;
};
