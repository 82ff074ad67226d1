#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
/**
 * A stand-in for the simulation server's agent port that serves many agents
 * at once, for tests of a whole team. Listens on 127.0.0.1 on a free port and
 * keeps every accepted connection as a client, numbered in the order of
 * acceptance (0, 1, ...). Frames are a 4-byte big-endian length and the text,
 * in both directions; every frame a client sends is recorded for it.
 *
 *   FakeTeamServer server;
 *   ... start eleven agents with -c SimSparkConnection.port=<server.port()> ...
 *   ASSERT_TRUE(server.waitForClients(11, 10000));
 *   ASSERT_TRUE(server.waitForFrames(0, 1, 5000)); // client 0's scene
 *   server.send(0, "(time (now 1.00))...");
 *
 * All operations are thread-safe; the sockets are served by a background thread.
 */
class FakeTeamServer
{
public:
  FakeTeamServer();
  ~FakeTeamServer();

  FakeTeamServer(const FakeTeamServer&) = delete;
  FakeTeamServer& operator=(const FakeTeamServer&) = delete;

  int port() const { return listenPort; }

  /** Waits until at least count clients have connected (in total). */
  bool waitForClients(std::size_t count, int timeoutMs = 5000);
  std::size_t clientCount() const;
  /** Whether the client's connection is still open (it has not closed it). */
  bool isConnected(std::size_t client) const;
  /** Waits until no client is connected any more. */
  bool waitForAllDisconnected(int timeoutMs = 5000);

  /** Waits until the client has sent at least count frames. */
  bool waitForFrames(std::size_t client, std::size_t count, int timeoutMs = 5000);
  std::vector<std::string> frames(std::size_t client) const;
  std::size_t frameCount(std::size_t client) const;

  /** Sends one framed text to the client; false when it is not connected or the write failed. */
  bool send(std::size_t client, const std::string& text);

private:
  struct Client
  {
    int fd = -1;
    std::string pending; // received bytes not yet forming a whole frame
    std::vector<std::string> received;
  };

  void run();
  void handleInput(Client& client, const char* data, std::size_t n);
  void dropClient(Client& client);

  int listenFd = -1;
  int listenPort = 0;
  int wakeFds[2] = {-1, -1};
  std::thread worker;
  bool stopping = false; // guarded by mutex

  mutable std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<Client>> clients;
};
}
