#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
/**
 * A stand-in for the simulation server's agent port, for end-to-end tests.
 * Listens on 127.0.0.1 on a free port and serves one client connection at a
 * time (a new one is accepted after the previous one closed). Frames are a
 * 4-byte big-endian length and the text, in both directions.
 *
 *   FakeSimServer server;
 *   ... start the agent with -c SimSparkConnection.port=<server.port()> ...
 *   ASSERT_TRUE(server.waitForFrames(1, 20000));
 *   EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)");
 *   server.send("(time (now 1.00))...");
 *
 * Every frame the client sends is recorded (unless ignored). All operations are
 * thread-safe; the socket is served by a background thread.
 */
class FakeSimServer
{
public:
  FakeSimServer();
  ~FakeSimServer();

  FakeSimServer(const FakeSimServer&) = delete;
  FakeSimServer& operator=(const FakeSimServer&) = delete;

  int port() const { return listenPort; }

  /** Waits until a client is connected. */
  bool waitForConnection(int timeoutMs = 20000);
  bool isConnected() const;
  /** Number of connections accepted so far. */
  int connectionCount() const;
  /** Waits until no client is connected (it closed, or closeConnection() was called). */
  bool waitForDisconnect(int timeoutMs = 20000);

  /** Waits until at least count frames have been recorded in total. */
  bool waitForFrames(std::size_t count, int timeoutMs = 20000);
  std::vector<std::string> frames() const;
  std::size_t frameCount() const;
  void clearFrames();
  /** Waits until at least count of the recorded frames contain `part`; the count-th of them goes to `frame` when given. */
  bool waitForFramesContaining(const std::string& part, std::size_t count, int timeoutMs = 20000,
                               std::string* frame = nullptr);

  /**
   * Sends one message, runs `meanwhile` (when given: whatever else the
   * client's cycle waits for) and waits for the frame the client sends in
   * answer, which it returns: the next frame, or after the first frame of a
   * connection (the scene) the one after the init message. "(not sent)" or
   * "(no answer)" when it fails.
   */
  std::string exchange(const std::string& text, const std::function<void()>& meanwhile = nullptr,
                       int timeoutMs = 20000);

  /** Sends one framed text; false when no client is connected or the write failed. */
  bool send(const std::string& text);
  /** Sends one frame in two writes: the length word and the first bodyBytes of the text, a pause, then the rest. */
  bool sendSplit(const std::string& text, std::size_t bodyBytes, int pauseMs = 50);
  /** Sends two frames in a single write. */
  bool sendTwoInOneWrite(const std::string& first, const std::string& second);
  /** Writes bytes as they are (for malformed frames). */
  bool sendRaw(const std::string& bytes);
  /** Waits until the client's side has received everything sent so far (acknowledged by its system). */
  bool waitForDelivery(int timeoutMs = 10000);

  /** Scripted answers: each frame received from now on is answered with the next of these texts, until they run out. */
  void setReplies(const std::vector<std::string>& texts);
  /** While set, received frames are read and discarded: not recorded, not answered. */
  void setIgnoreFrames(bool ignore);
  /** Waits until at least count bytes have been discarded since the last setIgnoreFrames. */
  bool waitForIgnoredBytes(std::size_t count, int timeoutMs = 10000);

  /** Closes the client connection (the client sees the end of the stream). */
  void closeConnection();

  /** Length word (big-endian) followed by the text. */
  static std::string frame(const std::string& text);

private:
  void run();
  void handleInput(const char* data, std::size_t n);
  bool writeAll(const char* data, std::size_t n);
  void dropClient();

  int listenFd = -1;
  int listenPort = 0;
  int wakeFds[2] = {-1, -1};
  std::thread worker;
  std::atomic<bool> stopping{false};

  mutable std::mutex mutex;
  std::condition_variable changed;
  int clientFd = -1;
  int connections = 0;
  std::string pending; // received bytes not yet forming a whole frame
  std::vector<std::string> received;
  std::deque<std::string> replies;
  bool ignoring = false;
  std::size_t ignoredBytes = 0;
};
}
