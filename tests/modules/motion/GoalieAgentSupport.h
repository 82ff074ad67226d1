#pragma once

// End-to-end tests of the goalie and arm motions: the real agent against the
// fake simulation server, a developer on the debug port, and a remote program
// that feeds the agent's "network" lines.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/communication/TCPSocket.h"
#include "framework/Representation.h"

namespace goalietest
{
/** A free TCP port on 127.0.0.1 (bound and released). */
int freeLoopbackPort();

/**
 * The agent's command-line options: "-v", the fake server's port, the debug
 * port, and the remote program of its "network" lines (process main is the
 * network hub, its own server on a free port).
 */
std::vector<std::string> agentOptions(int serverPort, int debugPort, int remotePort);

/** A perception at `time` (s) with all joints at the given angles (deg, by perceptor name; others 0). */
std::string perception(double time, const std::map<std::string, double>& angles = {});

/** The effector values of a reply by effector name ("he1", "lae1", ...), as numbers (deg/s). */
std::map<std::string, double> effectors(const std::string& frame);

/** A developer's text-mode connection to the debug port: sends command lines. */
class DebugLines
{
public:
  ~DebugLines();
  bool connectTo(int port, int timeoutMs = 5000);
  bool send(const std::string& line) const; // a line feed is appended

private:
  int fd = -1;
};

/**
 * The remote program of the agent's "network" lines: listens on a loopback
 * port, accepts the agent, reads its requests and sends representation images.
 */
class RemoteProgram
{
public:
  RemoteProgram();
  /** Accepts the agent's connection and reads `count` requests. */
  bool acceptAndReadRequests(int count);
  /** Sends the binary image of a representation. */
  bool send(Representation& representation);

  int port = 0;

private:
  bool receive(void* data, std::size_t size);

  net::TCPSocket server;
  std::unique_ptr<net::TCPSocket> peer;
};
} // namespace goalietest
