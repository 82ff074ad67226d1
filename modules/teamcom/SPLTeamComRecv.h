#pragma once

#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"
#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/representations/StandardMessage.h"
#include "modules/teamcom/TeamComFrame.h"
#include "modules/teamcom/representations/ReceivedSPLMessages.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComInfo.h"

MODULE(SPLTeamComRecv)
  REQUIRES(FieldDimensions)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  PROVIDES(TeamComInfo)
  PROVIDES(TeamComDataIn)
  PROVIDES(ReceivedSPLMessages)
END_MODULE

/**
 * Receiving half of the UDP team-message transport. Each cycle it reads the
 * waiting datagrams from a non-blocking socket (port + team number, any
 * interface, configuration "SPLTeamCom") until one is a teammate's standard
 * message; later ones wait for the next cycle. The team-message frame in the
 * data area becomes this cycle's chunks; the standard fields go to the
 * teammate's slot of ReceivedSPLMessages. A teammate running other software
 * still counts as heard.
 *
 * Datagrams come from anyone on the network: one that is shorter than the
 * record it declares, or that declares more data than the record holds, is
 * dropped, and the frame is read only from the bytes the datagram carried.
 */
class SPLTeamComRecv : public SPLTeamComRecvBase
{
public:
  // Ten cycles in a row with a message mean the queue grows faster than it is read.
  static constexpr int maxConsecutiveCycles = 9;

  SPLTeamComRecv();

  void init() override;
  void execute() override;
  void update(TeamComInfo& teamComInfo) override;
  void update(TeamComDataIn& teamComDataIn) override;
  void update(ReceivedSPLMessages& receivedSPLMessages) override;

  /** The bound port, 0 when the socket could not be bound. */
  int getPort() const { return boundPort; }

private:
  /** One datagram of `size` bytes is in the buffer: false when it is not a teammate's standard message. */
  bool accept(int size, net::Addr& from);
  /** Reads the frame in the buffer's data area; false when it is not this program's. */
  bool readFrame();
  void flushBacklog();
  int slotOf(int playerNum) const;

  StandardMessage buffer;
  TeamComFrame frame;
  BitFieldPool chunks; // of the message accepted this cycle
  bool received = false;
  int sender = 0;
  Vector2<> senderPosition; // m, field
  int consecutive = 0;
  int boundPort = 0;
  net::UDPSocket socket;
  net::Addr from;
};
