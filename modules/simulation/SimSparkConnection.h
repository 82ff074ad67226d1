#pragma once

#include "framework/Module.h"
#include "modules/simulation/representations/ServerMessage.h"
#include "modules/simulation/representations/SimsparkInfo.h"

#include <memory>

class PlayerInfo;

namespace net
{
class CommUnit;
}

MODULE(SimSparkConnection)
  PROVIDES(ServerMessage)
  PROVIDES(SimsparkInfo)
END_MODULE

/**
 * The agent's TCP connection to the simulation server. Its update of
 * ServerMessage waits for the next server message, so it sets the pace of its
 * process: one cycle per server message. Announces the robot (scene message)
 * at every connect and registers the player (init message) after the server's
 * first message; messages before the first one that names the player's team
 * are answered with "(syn)" and withheld.
 */
class SimSparkConnection : public SimSparkConnectionBase
{
public:
  SimSparkConnection();
  ~SimSparkConnection() override;

  void init() override;
  void execute() override;
  void update(ServerMessage& serverMessage) override;
  void update(SimsparkInfo& simsparkInfo) override;

private:
  /** Replaces the connection by a new one and announces the robot when it connects. */
  void connectToServer();

  bool isOpen() const;

  /**
   * Waits until one message has been received (the last one of those that
   * are waiting) or the stop flag is set.
   * @return false when the connection was lost for good (stop flag set).
   */
  bool receive(ServerMessage& serverMessage, bool& received);

  ConfigValue<bool> reconnect;      ///< reconnect instead of ending the program when the connection is lost
  ConfigValue<bool> startSimspark;  ///< private-server mode

  std::unique_ptr<net::CommUnit> connection;
  bool initSent = false;
  bool teamInfoSeen = false;
  int lastMessageTime = 0; ///< wall clock, whole seconds
  int messageCounter = 0;
  int robotType = 0;

  /** Read without a declared requirement (the parser provides it later in the cycle); looked up once. */
  const PlayerInfo* playerInfo = nullptr;
  bool playerInfoLookedUp = false;
};
