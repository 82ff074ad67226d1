#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The league's standard team message, version 6, laid out as it travels:
// the raw image of this record in host byte order (little-endian on the
// robot). Every multi-byte field is naturally aligned, so there are no inner
// gaps; the 2 bytes after the data area are spelt out so that every byte of
// the record has a defined value.
//
// This program fills the standard fields from its own beliefs and carries its
// team-message frame in `data`:
//   data[0..3]  int32 B, the bytes of the bit-packed part including these 4
//   bit 32..    the frame (header, chunks, end mark), at most 6208 bits
//   data[B..]   optionally the 20-byte robot status record
// `numOfDataBytes` is B, or B + 20 with the status record.
struct StandardMessage
{
  static constexpr int maxDataBytes = 780;
  static constexpr int fixedBytes = 70;   // header up to numOfDataBytes
  static constexpr int wireOverhead = 72; // a datagram is wireOverhead + numOfDataBytes bytes
  static constexpr unsigned char currentVersion = 6;

  char header[4] = {'S', 'P', 'L', ' '};
  std::uint8_t version = currentVersion;
  std::uint8_t playerNum = 255;        // the league's numbering: the sender's jersey
  std::uint8_t teamNum = 255;
  std::uint8_t fallen = 255;           // 1 fallen, 0 upright
  float pose[3] = {0.f, 0.f, 0.f};     // mm, mm, rad, field coordinates (own goal at negative x)
  float walkingTo[2] = {0.f, 0.f};     // mm, field
  float shootingTo[2] = {0.f, 0.f};    // mm, field
  float ballAge = -1.f;                // ms since the ball was seen; negative: no ball information
  float ball[2] = {0.f, 0.f};          // mm, relative to the sender (x forward, y left)
  float ballVel[2] = {0.f, 0.f};       // mm/s, relative to the sender
  std::int8_t suggestion[5] = {-1, -1, -1, -1, -1};
  std::int8_t intention = -1;          // 0 nothing particular, 1 goalie, 3 striker
  std::int16_t averageWalkSpeed = -1;  // mm/s
  std::int16_t maxKickDistance = -1;   // mm
  std::uint8_t currentPositionConfidence = 255; // 0..100
  std::uint8_t currentSideConfidence = 255;     // 0..100
  std::uint16_t numOfDataBytes = 0;
  std::uint8_t data[maxDataBytes] = {};
  std::uint8_t tail[2] = {};           // no meaning; goes on the wire only with a full data area

  /** Bytes of the datagram that carries this record. */
  int wireSize() const { return wireOverhead + numOfDataBytes; }
  bool hasHeader() const { return header[0] == 'S' && header[1] == 'P' && header[2] == 'L' && header[3] == ' '; }
};

static_assert(std::is_trivially_copyable_v<StandardMessage>, "sent and received as raw bytes");
static_assert(sizeof(StandardMessage) == 852, "the league's record size");
static_assert(offsetof(StandardMessage, pose) == 8, "layout of the league's record");
static_assert(offsetof(StandardMessage, ballAge) == 36, "layout of the league's record");
static_assert(offsetof(StandardMessage, suggestion) == 56, "layout of the league's record");
static_assert(offsetof(StandardMessage, averageWalkSpeed) == 62, "layout of the league's record");
static_assert(offsetof(StandardMessage, currentPositionConfidence) == 66, "layout of the league's record");
static_assert(offsetof(StandardMessage, numOfDataBytes) == StandardMessage::fixedBytes - 2, "layout");
static_assert(offsetof(StandardMessage, data) == StandardMessage::fixedBytes, "layout of the league's record");
