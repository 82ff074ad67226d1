#include "modules/teamcom/TeamComRecv.h"

#include <cmath>

TeamComRecv::TeamComRecv() : frame(codec.capacity()) {}

void TeamComRecv::init()
{
  log << "max message size: " << codec.capacity() << std::endl;
}

void TeamComRecv::execute()
{
  chunks.clear();
  received = false;
  for(const HearMessage::Message& message : getHearMessage()->messages)
  {
    // Other lengths are not this program's messages; they are ignored silently.
    if(message.text.size() != static_cast<std::size_t>(SayCodec::numOfCharacters))
      continue;
    if(parseMessage(message))
      received = true;
    else
      log << "invalid message" << std::endl;
  }
}

bool TeamComRecv::parseMessage(const HearMessage::Message& message)
{
  if(!codec.decode(message.text))
    return false;
  log << message.text << std::endl;

  const FieldDimensions& fieldDimensions = *getFieldDimensions();
  int messageSender = 0;
  Vector2<> position;
  if(!frame.readHeader(codec, fieldDimensions, getPlayerInfo()->teamInt == 0, messageSender, position))
    return false;

  // Plausibility: the distance of the claimed position from the line through
  // the own position in the heard direction. The server gives the direction
  // as a field bearing from the listener to the speaker, in the listener's
  // team frame, whichever way the listener faces; so the own rotation does not
  // enter. Negative when the claim lies behind the listener.
  const RobotPose* pose = getRobotPose();
  const Vector2<> own = pose ? pose->pose.translation : Vector2<>();
  const Vector2<> offset = position - own;
  const double bearing = std::atan2(offset.y, offset.x);
  senderPosition = position;
  error = std::sin(std::abs(bearing - message.direction)) * offset.abs();

  if(!frame.readChunks(codec, chunks, log))
    return false;
  sender = messageSender;
  return true;
}

void TeamComRecv::update(TeamComInfo& teamComInfo)
{
  teamComInfo.received = received;
  teamComInfo.sender = sender;
  teamComInfo.senderPosition = senderPosition;
  teamComInfo.error = error;
}

void TeamComRecv::update(TeamComDataIn& teamComDataIn)
{
  teamComDataIn.chunks.clear();
  chunks.appendTo(teamComDataIn.chunks);
}

MAKE_MODULE(TeamComRecv)
