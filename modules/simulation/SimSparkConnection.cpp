#include "modules/simulation/SimSparkConnection.h"

#include "common/communication/CommUnit.h"
#include "common/communication/NetExceptions.h"
#include "framework/Controller.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "tools/monitor/SimsparkStarter.h"
#include "modules/simulation/representations/PlayerInfo.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <unistd.h>

namespace
{
/** A private server that has sent nothing for this long is restarted (s). */
constexpr int silentServerLimit = 120;
/** Wait before a new connect attempt after the connection was lost (µs). */
constexpr unsigned reconnectDelay = 1000000;
/**
 * Messages a player waits for its number and side: the server names them two
 * messages after the init message; a player still unnamed after 5 s of server
 * time was refused (team full, number taken, robot type rules).
 */
constexpr int admissionMessages = 250;
/** Why a server does not admit a player; both ways of finding out say it. */
constexpr const char* notAdmittedReasons = "the team may be full, the number taken or the robot type not allowed";
/** Messages (5 s) a private server's player may play under another number than 1 before the server is restarted. */
constexpr int renumberedPlayLimit = 250;
/** The play mode after which the server's closing the connection is the normal end of a game. */
constexpr const char* gameOverPlayMode = "(pm GameOver)";
/** The server knows five robot types (0..4). */
constexpr ConfigIntRange robotTypes{0, 4};
constexpr ConfigIntRange ports{1, 65535};
/** 0 lets the server choose the number. */
constexpr ConfigIntRange playerNumbers{0, 11};

/** How a failed connect reads on the terminal, after "connection to HOST:PORT". */
std::string connectErrorText(int error)
{
  switch(error)
  {
    case ECONNREFUSED:
      return "refused";
    case ETIMEDOUT:
      return "timed out";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return "failed: no route to the host";
    default:
      return std::string("failed: ") + std::strerror(error);
  }
}

bool isTeamName(const std::string& text)
{
  if(text.empty())
    return false;
  for(const char c : text)
    if(!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
      return false;
  return true;
}

int wallClockSeconds() { return static_cast<int>(std::time(nullptr)); }

bool hasTeamInfo(const std::string& message)
{
  return message.find("unum") != std::string::npos &&
         (message.find("team right") != std::string::npos || message.find("team left") != std::string::npos);
}
}

SimSparkConnection::SimSparkConnection()
{
  reconnect = config.bindBool("reconnect", false);
  startSimspark = config.bindBool("startSimspark", false);
  // Bound here, before the first connect, so that a wrong command-line value
  // stops the program before it plays.
  host = config.bindString("ip", "127.0.0.1");
  port = config.bindInt("port", 3100, ports);
  unum = config.bindInt("unum", 0, playerNumbers);
  teamname = config.bindString("teamname", "Veltrunes", {&isTeamName, "letters, digits, \"_\" and \"-\""});
  robotTypeSetting = config.bindInt("robotType", 0, robotTypes);
  maxMessageLength = config.bindInt("max_message_length", 15096);
  scene = config.bindString("rsg_layout", "rsg/agent/nao/nao_hetero.rsg");
  startSimsparkCmd = config.bindString("startSimsparkCmd", "rcssserver3d");
  startSimsparkShowOutputs = config.bindBool("startSimsparkShowOutputs", false);
}

SimSparkConnection::~SimSparkConnection() = default;

void SimSparkConnection::init() { connection.reset(); }

void SimSparkConnection::execute()
{
  if(!connection)
    connectToServer();
}

bool SimSparkConnection::isOpen() const { return connection && connection->isOpen(); }

void SimSparkConnection::connectToServer()
{
  connection.reset();
  try
  {
    connection = std::make_unique<net::CommUnit>();
  }
  catch(const std::exception& e)
  {
    logging::info("SimSparkConnection: cannot create a socket: %s\n", e.what());
    return;
  }

  int serverPort = port;
  if(startSimspark)
  {
    SharedState::Access<SimsparkStarter> starter = sharedState().access<SimsparkStarter>();
    starter->stop();
    // Agents restarted together would otherwise all start their servers at
    // once and race for the same ports.
    usleep(static_cast<useconds_t>(std::rand() % 3000) * 1000u);
    starter->start(startSimsparkCmd, startSimsparkShowOutputs);
    serverPort = starter->agentPort;
  }

  const std::string serverHost = host;
  serverAddress = serverHost + ":" + std::to_string(serverPort);
  connection->configure(serverHost, serverPort, maxMessageLength);
  try
  {
    connection->connect();
  }
  catch(const std::exception& e)
  {
    // An unresolvable host is a failed connect like any other: the loop in
    // the update retries or gives up depending on "reconnect".
    logging::info("(CommUnit) connection to (%s:%d) failed with: %s\n", serverHost.c_str(), serverPort, e.what());
    connectFailure = std::string("failed: ") + e.what();
    connection.reset();
    return;
  }
  if(!connection->isOpen())
  {
    connectFailure = connectErrorText(connection->getConnectError());
    return;
  }
  connectFailure.clear();

  robotType = robotTypeSetting;
  connection->send("(scene " + scene.get() + " " + std::to_string(robotType) + ")(syn)");

  initSent = false;
  teamInfoSeen = false;
  gameOverSeen = false;
  messagesWithoutTeamInfo = 0;
  lastMessageTime = wallClockSeconds();
  messageCounter = 0;
}

bool SimSparkConnection::receive(ServerMessage& serverMessage, bool& received)
{
  for(;;)
  {
    if(received || stopRequested)
      return true;
    if(!isOpen())
    {
      waitBeforeReconnect();
      if(stopRequested)
        return true;
      connectToServer();
    }

    // The first receive of an update waits (in rounds of 60 s) for as long as
    // the connection stays open and no stop is requested. Until the server has
    // named the player's number and side, every message is taken in order: the
    // one naming them may come right behind others. Afterwards messages that
    // are already waiting are drained without waiting and only the last is kept.
    bool lastGotMessage = false;
    while(isOpen() && ((lastGotMessage && teamInfoSeen) || (!received && !stopRequested)))
    {
      const std::string& text = connection->receive(!received);
      if(!text.empty())
      {
        if(received)
          log << "WARNING: received two messages!" << std::endl;
        serverMessage.message = text;
        received = true;
        lastGotMessage = true;
      }
      else
      {
        lastGotMessage = false;
        if(startSimspark && wallClockSeconds() - lastMessageTime >= silentServerLimit)
        {
          connection->close();
          sharedState().access<SimsparkStarter>()->stop();
        }
      }
    }

    // A stop may cut the connection mid-message: that is the end asked for, not a loss.
    if(stopRequested)
      return true;
    if(!isOpen() && !reconnect)
    {
      // The close may come right behind the message that ended the game.
      if(received)
        noteGameOver(serverMessage.message);
      log << "Lost connection to server!" << std::endl;
      giveUp();
      return false;
    }
  }
}

void SimSparkConnection::update(ServerMessage& serverMessage)
{
  if(startSimspark)
    restartIfRenumbered();

  bool received = false;
  for(;;)
  {
    if(!receive(serverMessage, received))
      return;

    // Every server message is answered by exactly one "(syn)": a second one
    // lets a server in sync mode run a step ahead, and the message it then
    // sends on top may be the one with the team info, lost to the next read.
    const bool answered = sendInitOnce(serverMessage);
    if(!teamInfoSeen && hasTeamInfo(serverMessage.message))
      teamInfoSeen = true;
    if(teamInfoSeen)
      break;
    if(refusedByServer())
      return;
    log << "Discarding message without team info." << std::endl;
    if(!answered && (!connection || !connection->send("(syn)")))
      log << "Error sending syn after discarded message." << std::endl;
    if(stopRequested)
      break;
    received = false;
  }

  ++messageCounter;
  lastMessageTime = wallClockSeconds();
  noteGameOver(serverMessage.message);
  log << serverMessage.message << std::endl;
}

void SimSparkConnection::restartIfRenumbered()
{
  // The previous cycle's PlayerInfo: its provider runs later in the cycle.
  // A private server that let this agent play under another number than 1
  // for long is restarted by closing the connection here.
  const PlayerInfo* playerInfo = getPlayerInfo();
  if(playerInfo && playerInfo->unum > 1 && messageCounter > renumberedPlayLimit && connection)
  {
    logging::info("[SkillKickPSO] [SimSparkConnection] !!!!!!!! unum %d !!!!!!!!!!\n", playerInfo->unum);
    connection->close();
  }
}

bool SimSparkConnection::sendInitOnce(ServerMessage& serverMessage)
{
  if(initSent)
    return false;
  serverMessage.teamname = teamname;
  serverMessage.unum = unum;
  const std::string initMessage = "(init (unum " + std::to_string(serverMessage.unum) + ")(teamname " +
                                  serverMessage.teamname + "))(syn)";
  log << "sending init message: " << initMessage << std::endl;
  if(!connection || !connection->send(initMessage))
    log << "sending init message FAILED" << std::endl;
  initSent = true;
  return true;
}

void SimSparkConnection::giveUp()
{
  const std::string& server = serverAddress;
  if(gameOverSeen)
  {
    // The server ends the connection at the end of a game: a normal end.
    logging::info("SimSparkConnection: the server at %s closed the connection\n", server.c_str());
    stopRequested = true;
  }
  else if(messageCounter > 0 || teamInfoSeen)
  {
    // Gone in the middle of a game: the server crashed or the network broke.
    logging::error("agent: connection to %s lost\n", server.c_str());
    stopWithStatus(1);
  }
  else if(messagesWithoutTeamInfo > 0)
  {
    // The server answered the scene and then dropped the player instead of naming it.
    const std::string team = teamname;
    logging::error("agent: the server at %s closed the connection before it admitted player %d of team %s "
                   "(robot type %d): %s\n",
                   server.c_str(), static_cast<int>(unum), team.c_str(), robotType, notAdmittedReasons);
    stopWithStatus(1);
  }
  else
  {
    logging::error("agent: connection to %s %s\n", server.c_str(),
                 connectFailure.empty() ? "closed before the server sent anything" : connectFailure.c_str());
    stopWithStatus(1);
  }
  connection.reset();
}

void SimSparkConnection::noteGameOver(const std::string& message)
{
  if(!gameOverSeen && message.find(gameOverPlayMode) != std::string::npos)
    gameOverSeen = true;
}

void SimSparkConnection::waitBeforeReconnect()
{
  // In slices, so that a stop is not held up by the pause.
  constexpr unsigned slice = 50000;
  for(unsigned waited = 0; waited < reconnectDelay && !stopRequested; waited += slice)
    usleep(slice);
}

bool SimSparkConnection::refusedByServer()
{
  if(++messagesWithoutTeamInfo < admissionMessages)
    return false;
  const std::string team = teamname;
  logging::error("agent: the server did not admit player %d of team %s (robot type %d) within %d messages: %s\n",
               static_cast<int>(unum), team.c_str(), robotType, admissionMessages, notAdmittedReasons);
  connection.reset();
  stopWithStatus(1);
  return true;
}

void SimSparkConnection::update(SimsparkInfo& simsparkInfo)
{
  simsparkInfo.connection = connection.get();
  simsparkInfo.messageCounter = messageCounter;
  simsparkInfo.robotType = robotType;
}

MAKE_MODULE(SimSparkConnection)
