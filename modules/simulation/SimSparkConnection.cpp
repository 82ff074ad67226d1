#include "modules/simulation/SimSparkConnection.h"

#include "common/communication/CommUnit.h"
#include "common/communication/NetExceptions.h"
#include "framework/Controller.h"
#include "framework/StopFlag.h"
#include "modules/simulation/SimsparkStarter.h"
#include "modules/simulation/representations/PlayerInfo.h"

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
    std::printf("SimSparkConnection: cannot create a socket: %s\n", e.what());
    std::fflush(stdout);
    return;
  }

  int port = config.getInt("port", 3100);
  if(startSimspark)
  {
    SimsparkStarter& starter = SimsparkStarter::instance();
    starter.stop();
    // Agents restarted together would otherwise all start their servers at
    // once and race for the same ports.
    usleep(static_cast<useconds_t>(std::rand() % 3000) * 1000u);
    starter.start(config.getString("startSimsparkCmd", "rcssserver3d"),
                  config.getBool("startSimsparkShowOutputs", false));
    port = starter.agentPort;
  }

  const std::string host = config.getString("ip", "127.0.0.1");
  connection->configure(host, port, config.getInt("max_message_length", 15096));
  try
  {
    connection->connect();
  }
  catch(const std::exception& e)
  {
    // An unresolvable host is a failed connect like any other: the loop in
    // the update retries or gives up depending on "reconnect".
    std::printf("(CommUnit) connection to (%s:%d) failed with: %s\n", host.c_str(), port, e.what());
    std::fflush(stdout);
    connection.reset();
    return;
  }
  if(!connection->isOpen())
    return;

  const std::string scene = config.getString("rsg_layout", "rsg/agent/nao/nao_hetero.rsg");
  robotType = config.getInt("robotType", 0);
  connection->send("(scene " + scene + " " + std::to_string(robotType) + ")(syn)");

  initSent = false;
  teamInfoSeen = false;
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
      usleep(reconnectDelay);
      connectToServer();
    }

    // The first receive of an update waits (in rounds of 60 s) for as long as
    // the connection stays open and no stop is requested; once a message is
    // in, messages that are already waiting are drained without waiting and
    // only the last is kept.
    bool lastGotMessage = false;
    while(isOpen() && (lastGotMessage || (!received && !stopRequested)))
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
          SimsparkStarter::instance().stop();
        }
      }
    }

    if(!isOpen() && !reconnect)
    {
      log << "Lost connection to server!" << std::endl;
      connection.reset();
      stopRequested = true;
      return false;
    }
  }
}

void SimSparkConnection::update(ServerMessage& serverMessage)
{
  if(startSimspark)
  {
    // The previous cycle's PlayerInfo: its provider runs later in the cycle.
    // A private server that let this agent play under another number than 1
    // for long is restarted by closing the connection here.
    if(!playerInfoLookedUp)
    {
      playerInfo = static_cast<const PlayerInfo*>(Controller::getRepresentation("PlayerInfo", getName()));
      playerInfoLookedUp = true;
    }
    if(playerInfo && playerInfo->unum > 1 && messageCounter > 250 && connection)
    {
      std::printf("[SkillKickPSO] [SimSparkConnection] !!!!!!!! unum %d !!!!!!!!!!\n", playerInfo->unum);
      std::fflush(stdout);
      connection->close();
    }
  }

  bool received = false;
  for(;;)
  {
    if(!receive(serverMessage, received))
      return;

    // Every server message is answered by exactly one "(syn)": a second one
    // lets a server in sync mode run a step ahead, and the message it then
    // sends on top may be the one with the team info, lost to the next read.
    bool answered = false;
    if(!initSent)
    {
      serverMessage.teamname = config.getString("teamname", "Veltrunes");
      serverMessage.unum = config.getInt("unum", 0);
      const std::string initMessage = "(init (unum " + std::to_string(serverMessage.unum) + ")(teamname " +
                                      serverMessage.teamname + "))(syn)";
      log << "sending init message: " << initMessage << std::endl;
      if(!connection || !connection->send(initMessage))
        log << "sending init message FAILED" << std::endl;
      initSent = true;
      answered = true;
    }

    if(!teamInfoSeen)
    {
      if(hasTeamInfo(serverMessage.message))
        teamInfoSeen = true;
      else
      {
        log << "Discarding message without team info." << std::endl;
        if(!answered && (!connection || !connection->send("(syn)")))
          log << "Error sending syn after discarded message." << std::endl;
        if(!stopRequested)
        {
          received = false;
          continue;
        }
      }
    }
    break;
  }

  ++messageCounter;
  lastMessageTime = wallClockSeconds();
  log << serverMessage.message << std::endl;
}

void SimSparkConnection::update(SimsparkInfo& simsparkInfo)
{
  simsparkInfo.connection = connection.get();
  simsparkInfo.messageCounter = messageCounter;
  simsparkInfo.robotType = robotType;
}

MAKE_MODULE(SimSparkConnection)
