#include "SPLMessages.h"

#include <algorithm>
#include <cstring>

#include "framework/Log.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/SPLFrameCursor.h"
#include "modules/teamcom/TeamComFrame.h"
#include "support/PlayingField.h"

StandardMessage splMessage(int playerNum, int teamNum, int sender, bool leftSide, const Vector2<>& position,
                           const std::vector<const BitField*>& chunks)
{
  StandardMessage message;
  message.playerNum = static_cast<std::uint8_t>(playerNum);
  message.teamNum = static_cast<std::uint8_t>(teamNum);
  message.fallen = 0;
  FieldDimensions field;
  testsupport::setPlayingField(field);
  std::vector<BitField*> list;
  for(const BitField* chunk : chunks)
    list.push_back(const_cast<BitField*>(chunk));
  Log log("SPLMessages");
  SPLFrameCursor cursor(message.data, 8 * StandardMessage::maxDataBytes);
  TeamComFrame(SPLFrameCursor::frameCapacity).write(cursor, field, sender, leftSide, position, list, log);
  const std::int32_t bytes = (cursor.position() - 1) / 8 + 1;
  std::memcpy(message.data, &bytes, sizeof(bytes));
  message.numOfDataBytes = static_cast<std::uint16_t>(bytes);
  return message;
}

std::vector<unsigned char> wireBytes(const StandardMessage& message)
{
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&message);
  return std::vector<unsigned char>(bytes, bytes + std::min<int>(message.wireSize(), sizeof(StandardMessage)));
}

StandardMessage fromWire(const std::vector<unsigned char>& datagram)
{
  StandardMessage message;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(&message);
  std::memset(bytes, 0, sizeof(message));
  std::memcpy(bytes, datagram.data(), std::min(datagram.size(), sizeof(message)));
  return message;
}

int frameBytes(const StandardMessage& message)
{
  std::int32_t bytes = 0;
  std::memcpy(&bytes, message.data, sizeof(bytes));
  return bytes;
}

unsigned dataBits(const StandardMessage& message, int from, int count)
{
  unsigned value = 0;
  for(int i = 0; i < count; ++i)
    value |= static_cast<unsigned>((message.data[(from + i) / 8] >> ((from + i) % 8)) & 1) << i;
  return value;
}
