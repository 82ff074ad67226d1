#pragma once

#include "framework/Config.h"
#include "framework/SharedState.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"

#include <memory>
#include <mutex>

namespace net
{
class CommUnit;
}

/**
 * The program's client of the simulation server's monitor (trainer) port:
 * places robots and the ball and gives kick-offs for experiments. Poses and
 * ball states are given in the team frame (own goal at negative x); on the
 * right side they are turned into the server frame, and the caller's objects
 * receive the turned values. The connection is opened by the first command
 * and re-opened by any later one that finds it closed.
 *
 * Every command returns false when it was not sent: a value that is not
 * finite (the text goes to standard error instead), or a connection that
 * could not be made or broke while sending.
 */
class MonitorConnection
{
public:
  /**
   * `shared`: the program's shared state, whose SimsparkStarter names the
   * server port in private-server mode; without it that mode uses the
   * configured port like the other.
   */
  explicit MonitorConnection(SharedState* shared = nullptr);
  ~MonitorConnection();
  MonitorConnection(const MonitorConnection&) = delete;
  MonitorConnection& operator=(const MonitorConnection&) = delete;

  /** Own side (left or not) and player number, as the perception parser reads them. */
  void setPlayer(bool ownSideLeft, int playerNumber);

  /** Makes sure a live connection exists; true when it does. */
  bool connect();

  bool moveOwnAgent(Pose2D& pose);
  bool moveAgent(bool ownTeam, int playerNumber, Pose2D& pose);
  bool setBall(Vector3<>& position, Vector3<>& velocity);
  bool kickOff();
  bool dropBall();

  /** Discards whatever the server has sent on the connection. */
  void drainInput();

  /** Whether a connection object exists and is open (a drain that met the end of the stream closes it). */
  bool isConnected();

private:
  bool connectLocked();
  bool sendChecked(const char* text, bool valuesFinite, bool connected);

  Config config;
  SharedState* shared;
  std::unique_ptr<net::CommUnit> connection;
  bool ownSideLeft = true;
  int ownPlayerNumber = 0;
  /** Commands come from modules of any process, the drain from every process after its cycle. */
  std::mutex mutex;
};
