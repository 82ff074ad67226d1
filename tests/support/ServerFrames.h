#pragma once

// The framing of the simulation server's protocol as the fake servers speak
// it: every message is a 4-byte big-endian length and the text.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport
{
/** Length word (big-endian) followed by the text. */
std::string frame(const std::string& text);

/**
 * Takes the complete frames from the front of `pending` (bytes as received),
 * calling onFrame(text) for each in order. False when a length word cannot
 * belong to a message of the agent (the stream is garbage); the frames
 * before it have been taken.
 */
template <class OnFrame> bool takeFrames(std::string& pending, OnFrame onFrame)
{
  // Anything longer cannot be a message of the agent.
  constexpr std::uint32_t maxFrame = 16u * 1024u * 1024u;
  std::size_t offset = 0;
  while(pending.size() - offset >= 4)
  {
    const unsigned char* word = reinterpret_cast<const unsigned char*>(pending.data() + offset);
    const std::uint32_t length = (std::uint32_t(word[0]) << 24) | (std::uint32_t(word[1]) << 16) |
                                 (std::uint32_t(word[2]) << 8) | std::uint32_t(word[3]);
    if(length > maxFrame)
    {
      pending.erase(0, offset);
      return false;
    }
    if(pending.size() - offset - 4 < length)
      break;
    onFrame(pending.substr(offset + 4, length));
    offset += 4 + length;
  }
  pending.erase(0, offset);
  return true;
}

/**
 * A TCP socket listening on a free port of 127.0.0.1 (close-on-exec, address
 * reuse) with room for `backlog` waiting connections; its port goes to
 * `port`. Throws std::runtime_error naming `owner` when that fails.
 */
int listenOnLoopback(int backlog, int& port, const std::string& owner);
} // namespace testsupport
