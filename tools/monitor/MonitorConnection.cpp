/*
 * Turns placement and game commands into s-expression texts and sends them to the simulation
 * server. A command takes the mutex, gets a live connection from connectLocked, turns its values
 * for the right side where needed, formats the text and hands it to sendChecked, which has the
 * final say on sending. The lock is held from the connection attempt to the send, so commands from
 * different threads can't interleave.
 */
#include "tools/monitor/MonitorConnection.h"

#include "common/communication/CommUnit.h"
#include "math/Common.h"
#include "tools/monitor/SimsparkStarter.h"
#include "framework/Logging.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace
{
/** Height at which a placed agent is dropped onto the field (m). */
constexpr double agentDropHeight = 0.45;

/**
 * Room for the longest command: seven "%.2f" numbers of at most 309 integer
 * digits, sign, point and two decimals each, plus the fixed text.
 */
constexpr int commandBufferSize = 4096;

const char* teamName(bool left) { return left ? "Left" : "Right"; }

}

MonitorConnection::MonitorConnection(SharedState* shared) : config("SimSparkConnection"), shared(shared) {}

// Takes no lock, so no other thread may still be inside a command or a drain.
MonitorConnection::~MonitorConnection()
{
  if(connection)
  {
    connection->close();
    connection.reset();
  }
}

void MonitorConnection::setPlayer(bool ownSideLeft, int playerNumber)
{
  // moveAgent and kickOff read the side under this mutex, so it can't change halfway through
  // building a command.
  std::lock_guard<std::mutex> lock(mutex);
  this->ownSideLeft = ownSideLeft;
  ownPlayerNumber = playerNumber;
}

bool MonitorConnection::connect()
{
  std::lock_guard<std::mutex> lock(mutex);
  return connectLocked();
}

// The caller must hold the mutex; std::mutex can't be locked twice by one thread, so commands call
// this instead of connect().
bool MonitorConnection::connectLocked()
{
  if(connection)
  {
    // Flushing can discover that the server has closed the stream, hence the second isOpen check
    // before the old connection is reused.
    if(connection->isOpen())
      connection->flushInput();
    if(connection->isOpen())
      return true;
    connection->close();
    connection.reset();
  }

  // The starter's port is used as it is, while the configured one is raised by 100: the default
  // 3100 leads to 3200.
  const int port = config.getBool("startSimspark", false) && shared ? shared->access<SimsparkStarter>()->serverPort
                                                                    : config.getInt("port", 3100) + 100;
  const std::string host = config.getString("ip", "127.0.0.1");
  const int maxMessageLength = config.getInt("max_message_length", 15096);
  try
  {
    connection = std::make_unique<net::CommUnit>();
    connection->configure(host, port, maxMessageLength);
    if(!connection->connect())
      return false; // reported by the connection; the next command tries again
  }
  catch(const std::exception& e)
  {
    logging::info("(CommUnit) connection to (%s:%d) failed with: %s\n", host.c_str(), port, e.what());
    connection.reset();
    return false;
  }
  return connection->send("(init)");
}

bool MonitorConnection::sendChecked(const char* text, bool valuesFinite, bool connected)
{
  // Checked before the connection, so a bad value is logged even when the server can't be reached.
  if(!valuesFinite)
  {
    logging::error("MonitorConnection: msg = %s\n", text);
    return false;
  }
  // A failed connect has been reported by the connection already.
  return connected && connection && connection->send(text);
}

bool MonitorConnection::moveOwnAgent(Pose2D& pose) { return moveAgent(true, ownPlayerNumber, pose); }

bool MonitorConnection::moveAgent(bool ownTeam, int playerNumber, Pose2D& pose)
{
  std::lock_guard<std::mutex> lock(mutex);
  const bool connected = connectLocked();
  // A half turn about the field centre: (1, 2) with rotation 0 becomes (-1, -2) facing the
  // opposite way. It is written to the caller's pose even if sending fails, so passing the same
  // object again turns it back.
  if(!ownSideLeft)
  {
    pose.translation.x = -pose.translation.x;
    pose.translation.y = -pose.translation.y;
    pose.rotation = normalizeAngle(pose.rotation + pi);
  }
  // The server measures an agent's direction from the field's y axis.
  const double direction = (pose.rotation - pi_2) * 180.0 / pi;
  char text[commandBufferSize];
  // The comparison yields Left for the own team on the left and for the opponents when the own
  // side is right. A rotation of 0 gives a direction of -90, pi/2 gives 0.
  std::snprintf(text, sizeof(text), "(agent (unum %d) (team %s) (move %.2f %.2f %.2f %.2f))", playerNumber,
                teamName(ownTeam == ownSideLeft), pose.translation.x, pose.translation.y, agentDropHeight,
                direction);
  const bool finite = std::isfinite(pose.translation.x) && std::isfinite(pose.translation.y) &&
                      std::isfinite(direction);
  return sendChecked(text, finite, connected);
}

bool MonitorConnection::setBall(Vector3<>& position, Vector3<>& velocity)
{
  std::lock_guard<std::mutex> lock(mutex);
  const bool connected = connectLocked();
  // Heights and vertical speed keep their values, as the turn is about the vertical axis.
  if(!ownSideLeft)
  {
    position.x = -position.x;
    position.y = -position.y;
    velocity.x = -velocity.x;
    velocity.y = -velocity.y;
  }
  char text[commandBufferSize];
  std::snprintf(text, sizeof(text), "(ball (pos %.2f %.2f %.2f) (vel %.2f %.2f %.2f))", position.x, position.y,
                position.z, velocity.x, velocity.y, velocity.z);
  const bool finite = std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z) &&
                      std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z);
  return sendChecked(text, finite, connected);
}

bool MonitorConnection::kickOff()
{
  std::lock_guard<std::mutex> lock(mutex);
  const bool connected = connectLocked();
  char text[64];
  std::snprintf(text, sizeof(text), "(kickOff %s)", teamName(ownSideLeft));
  return sendChecked(text, true, connected);
}

bool MonitorConnection::dropBall()
{
  std::lock_guard<std::mutex> lock(mutex);
  const bool connected = connectLocked();
  return sendChecked("(dropBall)", true, connected);
}

// Never opens a connection; without an open one it does nothing.
void MonitorConnection::drainInput()
{
  std::lock_guard<std::mutex> lock(mutex);
  if(connection && connection->isOpen())
    connection->flushInput();
}

bool MonitorConnection::isConnected()
{
  std::lock_guard<std::mutex> lock(mutex);
  return connection && connection->isOpen();
}
