/*
 * Turns the datagrams waiting on a UDP port into at most one accepted teammate message per cycle.
 * execute() has to run before the update methods, because they publish the buffer, chunks and
 * flags it leaves behind. accept() filters by header, size, team and own number, then lets
 * readFrame() try to unpack the frame.
 */
#include "modules/teamcom/SPLTeamComRecv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/communication/NetExceptions.h"
#include "modules/teamcom/SPLFrameCursor.h"
#include "modules/teamcom/representations/RCMData.h"
#include "framework/Logging.h"

SPLTeamComRecv::SPLTeamComRecv() : frame(SPLFrameCursor::frameCapacity) {}

void SPLTeamComRecv::init()
{
  Config spl("SPLTeamCom");
  const int port = spl.getInt("port", 23800) + getPlayerInfo()->teamNumber;
  const bool useMulticast = spl.getBool("useMulticast", true);
  // Any interface: teammates' broadcasts and the group's datagrams arrive there.
  socket.setReuseAddress(true);
  try
  {
    socket.bind(net::Addr(port, 0u));
    boundPort = port;
  }
  catch(const net::BindErr& e)
  {
    logging::info("SPLTeamComRecv: cannot bind UDP port %d (SPLTeamCom.port): %s; no team messages are received\n",
                port, e.what());
    // A closed socket is what makes execute() return early in every later cycle.
    socket.close();
  }
  if(useMulticast && socket.isOpen())
    socket.joinMulticastGroup(spl.getString("multicastGroup", "236.0.0.1").c_str());
  socket.setNonBlocking(true);
  consecutive = 0;
}

void SPLTeamComRecv::execute()
{
  // Both are reset before the socket test, so a cycle without a socket publishes no chunks and no
  // reception.
  chunks.clear();
  received = false;
  if(!socket.isOpen())
    return;
  while(!received)
  {
    const int size =
      socket.receive(&buffer, sizeof(StandardMessage), from, 0, net::Socket::SINGLE_ATTEMPT);
    if(size < 1)
      break;
    // The rest of the buffer still holds an earlier datagram; nothing of it may be read as this one's.
    std::memset(reinterpret_cast<unsigned char*>(&buffer) + size, 0, sizeof(StandardMessage) - static_cast<std::size_t>(size));
    // A refused datagram does not end the loop, so own echoes and other teams' messages never use
    // up the cycle's one message.
    received = accept(size, from);
  }
  if(!received)
  {
    consecutive = 0;
    return;
  }
  if(++consecutive > maxConsecutiveCycles)
  {
    flushBacklog();
    consecutive = 0;
  }
}

bool SPLTeamComRecv::accept(int size, net::Addr& from)
{
  if(!buffer.hasHeader())
  {
    log << "received wrong message header from " << from.getHost() << " (size " << size << ")" << std::endl;
    return false;
  }
  // The order matters: numOfDataBytes is only meaningful once the fixed part has arrived, and it
  // is bounded before the datagram is compared with the full record size.
  if(size < StandardMessage::fixedBytes || buffer.numOfDataBytes > StandardMessage::maxDataBytes ||
     size < buffer.wireSize())
  {
    log << "received truncated message from " << from.getHost() << " (size " << size << ", numOfDataBytes "
        << (size < StandardMessage::fixedBytes ? 0 : static_cast<int>(buffer.numOfDataBytes)) << ")" << std::endl;
    return false;
  }
  const PlayerInfo& playerInfo = *getPlayerInfo();
  // The team number travels as one byte, so the own number is narrowed the same way before
  // comparing; 258 would match 2.
  if(buffer.teamNum != static_cast<std::uint8_t>(playerInfo.teamNumber))
  {
    log << "other team (" << static_cast<int>(buffer.teamNum) << "), player " << static_cast<int>(buffer.playerNum) << " (size " << size << ", "
        << from.getHost() << ")" << std::endl;
    return false;
  }
  const int unum = playerInfo.unum;
  if(unum >= 0 && unum < PlayerInfo::numOfPlayerNumbers &&
     buffer.playerNum == static_cast<std::uint8_t>(playerInfo.unumMapping[static_cast<std::size_t>(unum)]))
    return false; // the robot's own message, back from the network
  if(readFrame())
    log << "Veltrunes message from playerNum " << static_cast<int>(buffer.playerNum) << " unum " << sender << " (size " << size
        << ", " << from.getHost() << ")" << std::endl;
  else
    log << "OTHER message from playerNum " << static_cast<int>(buffer.playerNum) << " (size " << size << ", " << from.getHost() << ")"
        << std::endl;
  return true;
}

bool SPLTeamComRecv::readFrame()
{
  std::int32_t bytes = 0;
  std::memcpy(&bytes, buffer.data, sizeof(bytes));
  // The count at the start of the data includes its own four bytes but not an appended status
  // record. A count of 57 therefore fits 57 data bytes, or 77 with the 20-byte record. A count of
  // -10 would pass with 10 data bytes, which is why a negative count gives the cursor a limit of 0
  // below: it starts at bit 32, so every read is refused.
  if(buffer.numOfDataBytes != bytes && buffer.numOfDataBytes != bytes + RCMRecord::size)
  {
    log << "teamcom paket size mismatch!  recv " << static_cast<int>(buffer.numOfDataBytes) << "  sizeFromBuffer " << bytes
        << std::endl;
    return false;
  }
  // numOfDataBytes is within the data area and the datagram carried all of it, so B is too.
  SPLFrameCursor cursor(buffer.data, bytes < 0 ? 0 : 8 * bytes);
  int messageSender = 0;
  Vector2<> position;
  if(!frame.readHeader(cursor, *getFieldDimensions(), getPlayerInfo()->teamInt == 0, messageSender, position))
    return false;
  senderPosition = position;
  if(!frame.readChunks(cursor, chunks, log))
    return false;
  // Set only after header and chunks were both read; until then sender keeps the number from an
  // earlier frame.
  sender = messageSender;
  return true;
}

void SPLTeamComRecv::flushBacklog()
{
  // A separate array keeps the message accepted this cycle intact in buffer, where update() still
  // needs it.
  unsigned char discard[StandardMessage::maxDataBytes];
  while(socket.receive(discard, sizeof(discard), 0, net::Socket::SINGLE_ATTEMPT) > 0)
    log << "skipping teamcom paket!" << std::endl;
}

int SPLTeamComRecv::slotOf(int playerNum) const
{
  // Maps the jersey number on the wire back to the player number. If two players share a jersey
  // number the higher slot wins, and an unknown number gives slot 0.
  const PlayerInfo& playerInfo = *getPlayerInfo();
  for(int i = ReceivedSPLMessagesData::numOfSlots - 1; i >= 1; --i)
    if(static_cast<std::uint8_t>(playerInfo.unumMapping[static_cast<std::size_t>(i)]) == playerNum)
      return i;
  return 0;
}

void SPLTeamComRecv::update(TeamComInfo& teamComInfo)
{
  teamComInfo.received = received;
  teamComInfo.sender = sender;
  teamComInfo.senderPosition = senderPosition;
  teamComInfo.error = 0.0; // no plausibility measure over UDP
}

void SPLTeamComRecv::update(TeamComDataIn& teamComDataIn)
{
  teamComDataIn.chunks.clear();
  chunks.appendTo(teamComDataIn.chunks);
}

void SPLTeamComRecv::update(ReceivedSPLMessages& receivedSPLMessages)
{
  // Without a new message the slots keep their old contents and times; SPLMessageReader handles
  // only slots stamped with the current frame time.
  if(!received)
    return;
  const int slot = slotOf(buffer.playerNum);
  receivedSPLMessages.receiveTimes[slot] = getFrameInfo()->timeMs;
  StandardMessage& stored = receivedSPLMessages.messages[slot];
  stored = buffer;
  stored.playerNum = static_cast<std::uint8_t>(slot);
}

MAKE_MODULE(SPLTeamComRecv)
