#pragma once

#include <string>
#include <sys/types.h>

/**
 * Starts and stops a private simulation server (rcssserver3d) as a child
 * process, so that several agents can run trials side by side on one machine.
 * One per program, a record of its SharedState; the server connection restarts the server at
 * every connect in private-server mode, the monitor connection talks to its
 * server (monitor) port.
 */
class SimsparkStarter
{
public:
  SimsparkStarter();
  ~SimsparkStarter();
  SimsparkStarter(const SimsparkStarter&) = delete;
  SimsparkStarter& operator=(const SimsparkStarter&) = delete;

  /**
   * Stores the command and the output setting and, when no server runs,
   * starts one on the first free pair of ports.
   * @return false when no server could be started (no free ports, fork or
   *         exec failed); the failure has been reported on standard output.
   */
  bool start(const std::string& command, bool showOutputs);

  /** Stops the running server: SIGINT, up to 2 s of grace, then SIGKILL. */
  void stop();

  /** True when nothing accepts TCP connections on the port on this machine. */
  static bool isPortFree(int port);

  char hostName[1024];
  bool running = false;
  pid_t pid = -1;
  std::string command = "rcssserver3d";
  int agentPort;
  int serverPort;
  bool showOutputs = false;

  /**
   * Number of port pairs tried before giving up. The search starts at the
   * ports of the last start; 2000 pairs cover the range a busy test machine
   * needs without spinning forever when no socket can be created at all.
   */
  static constexpr int maxPortPairsTried = 2000;

private:
  bool findFreePorts();
  bool launch();

  /** Process that created the starter; a forked copy never stops its parent's server. */
  pid_t ownerPid;
};
