/*
 * Builds say texts bit by bit for the tests and takes them apart again. Outgoing data runs from a
 * chunk builder through the channel prefix into sayText, which lets the frame write into a codec
 * and encodes the result; decodeSayText goes the other way, and the chunk readers then pick out
 * the fields. Builders and readers must agree on each offset and width, since a chunk carries no
 * description of its layout.
 */
#include "TeamComMessages.h"

#include <cmath>

#include "framework/Log.h"
#include "math/Common.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/FloatBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PoseBitField.h"
#include "modules/teamcom/PositionBitField.h"
#include "modules/teamcom/SayCodec.h"
#include "modules/teamcom/TeamComFrame.h"
#include "support/PlayingField.h"

namespace
{
FieldDimensions field()
{
  FieldDimensions dimensions;
  testsupport::setPlayingField(dimensions);
  return dimensions;
}
} // namespace

std::unique_ptr<BitField> ballChunk(const Vector2<>& absPos, double confidence)
{
  auto chunk = std::make_unique<BitField>(23);
  // The position takes bits 0 to 15 and the confidence 4 + 3 bits from bit 16, which fills the 23
  // bits.
  PositionBitField(field(), *chunk, 0, 16).set(absPos);
  FloatBitField(*chunk, 16, 4, 3, false).set(confidence);
  return chunk;
}

std::unique_ptr<BitField> robotChunk(bool teammate, int number, double confidence, int fallDirection,
                                     const Pose2D& pose, int t, int r)
{
  // The fixed part is 1 + 4 + 7 + 5 = 17 bits; with t = 12 and r = 4 the chunk has 33 bits.
  auto chunk = std::make_unique<BitField>(17 + t + r);
  BoolBitField(*chunk, 0).set(teammate);
  IntBitField(*chunk, 1, 4).set(number);
  FloatBitField(*chunk, 5, 4, 3, false).set(confidence);
  IntBitField(*chunk, 12, 5).set(fallDirection);
  PoseBitField(field(), *chunk, 17, t, r).set(pose);
  return chunk;
}

std::unique_ptr<BitField> onChannel(const BitField& chunk, int channel)
{
  auto muxed = std::make_unique<BitField>(chunk.size() + 1);
  // One bit holds the id, so any channel other than 0 is sent as 1.
  muxed->setBit(0, channel != 0);
  muxed->copyFrom(chunk, 1);
  return muxed;
}

std::string sayText(int sender, bool leftSide, const Vector2<>& position, const std::vector<const BitField*>& chunks)
{
  SayCodec codec;
  TeamComFrame frame(codec.capacity());
  Log log("TeamComTestSpeaker");
  std::vector<BitField*> list;
  for(const BitField* chunk : chunks)
    list.push_back(const_cast<BitField*>(chunk));
  // The codec must be empty before the frame writes its header, and encoding comes last. The bit
  // count from write is not used, so chunks beyond the capacity are simply missing from the text.
  codec.reset();
  frame.write(codec, field(), sender, leftSide, position, list, log);
  std::string text;
  codec.encode(text);
  return text;
}

DecodedMessage decodeSayText(const std::string& text, bool ownLeftSide)
{
  DecodedMessage message;
  SayCodec codec;
  TeamComFrame frame(codec.capacity());
  Log log("TeamComTestListener");
  if(!codec.decode(text))
    return message;
  // Read the side flag whatever it is.
  SayCodec peek;
  // A second codec reads the 4 number bits and the side flag, so that the read position of the
  // first stays at the header. The side is thus known even when readHeader rejects the message.
  peek.decode(text);
  IntBitField header(5);
  peek.read(header);
  message.leftSide = header.getBit(4);
  if(!frame.readHeader(codec, field(), ownLeftSide, message.sender, message.position))
    return message;
  // A bad length makes this false, but chunks read before it remain in the list.
  message.valid = frame.readChunks(codec, message.chunks, log);
  return message;
}

// Pass first = 1 for a chunk that still has its channel id; the confidence then starts at bit 6
// instead of 5.
RobotReport readRobotChunk(const BitField& chunk, int first, int t, int r)
{
  RobotReport report;
  report.teammate = BoolBitField(chunk, first).get();
  report.number = IntBitField(chunk, first + 1, 4).get();
  report.confidence = FloatBitField(chunk, first + 5, 4, 3, false).get();
  report.fallDirection = IntBitField(chunk, first + 12, 5).get();
  report.pose = PoseBitField(field(), chunk, first + 17, t, r).get();
  return report;
}

BallReport readBallChunk(const BitField& chunk, int first)
{
  BallReport report;
  report.absPos = PositionBitField(field(), chunk, first, 16).get();
  report.confidence = FloatBitField(chunk, first + 16, 4, 3, false).get();
  return report;
}

double heardDirection(const Pose2D& listener, const Vector2<>& speaker)
{
  // From (1, -1) to a speaker at (1, 2) the offset is (0, 3), which gives pi/2.
  const Vector2<> offset = speaker - listener.translation;
  return std::atan2(offset.y, offset.x);
}
