#pragma once

#include "framework/Module.h"
#include "modules/simulation/representations/ServerMessage.h"
#include "modules/simulation/representations/SimsparkInfo.h"

#include <memory>

#include "modules/simulation/representations/PlayerInfo.h"

namespace net
{
class CommUnit;
}

MODULE(SimSparkConnection)
  USES(PlayerInfo)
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
  void restartIfRenumbered();
  bool sendInitOnce(ServerMessage& serverMessage); ///< true when this message was answered by the init

  /**
   * Ends the run for good once the connection is gone: a normal end after the
   * server has announced the end of the game, a failure (exit status 1, one
   * line on standard error naming the server) when it never played with this
   * player or went away in the middle of the game.
   */
  void giveUp();

  /** Remembers that the server announced the end of the game in this message. */
  void noteGameOver(const std::string& message);

  /** The pause before a new connect attempt; ends early on a stop. */
  void waitBeforeReconnect();

  /**
   * Counts a message that does not name the player; once the server has let
   * too many pass, says so on standard error and ends the run with status 1.
   */
  bool refusedByServer();

  ConfigValue<bool> reconnect;      ///< reconnect instead of ending the program when the connection is lost
  ConfigValue<bool> startSimspark;  ///< private-server mode
  ConfigValue<std::string> host;
  ConfigValue<int> port;
  ConfigValue<int> unum;            ///< 0: the server chooses
  ConfigValue<std::string> teamname;
  ConfigValue<int> robotTypeSetting;
  ConfigValue<int> maxMessageLength;
  ConfigValue<std::string> scene;   ///< robot description the server builds the robot from
  ConfigValue<std::string> startSimsparkCmd;
  ConfigValue<bool> startSimsparkShowOutputs;

  std::unique_ptr<net::CommUnit> connection;
  bool initSent = false;
  bool teamInfoSeen = false;
  bool gameOverSeen = false;        ///< the server has announced the end of the game
  int messagesWithoutTeamInfo = 0;
  std::string connectFailure; ///< why the last connect failed, e.g. "refused"
  std::string serverAddress;  ///< "host:port" of the last connect
  int lastMessageTime = 0; ///< wall clock, whole seconds
  int messageCounter = 0;
  int robotType = 0;

  /** Read without a declared requirement (the parser provides it later in the cycle); looked up once. */
};
