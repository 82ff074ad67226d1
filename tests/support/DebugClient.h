#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{
/**
 * A developer's tool on the agent's debug port (127.0.0.1).
 *
 * In the text form every command is a line and every reply is a line. A
 * client whose first byte is 0 gets the binary form instead: the replies and
 * watch records come as records of a type byte (0 reply, 1 watch), a 4-byte
 * host-order length and the payload.
 *
 *   DebugClient client;
 *   ASSERT_TRUE(client.connectTo(port));
 *   client.startBinary("watch representation:RobotPose\n");
 *   std::string payload;
 *   ASSERT_TRUE(client.receive("representation:RobotPose", payload, 5000));
 */
class DebugClient
{
public:
  struct Record
  {
    int type = -1;
    std::string payload;
  };

  DebugClient() = default;
  ~DebugClient();
  DebugClient(const DebugClient&) = delete;
  DebugClient& operator=(const DebugClient&) = delete;

  /** Connects, retrying while the agent does not listen yet; false after the time-out. */
  bool connectTo(int port, int timeoutMs = 20000);
  bool isConnected() const { return fd >= 0; }
  /** Closes the connection; what was received and not read is dropped. */
  void close();

  /** Sends the bytes as they are; returns once the agent's side has them, so that its next poll reads them. */
  bool send(const std::string& bytes) const;
  /** Sends one command line (the line feed is appended). */
  bool sendLine(const std::string& line) const { return send(line + "\n"); }
  /** Chooses the binary form and sends the commands with it (each ending in a line feed). */
  bool startBinary(const std::string& commands) const { return send(std::string(1, '\0') + commands); }

  // Binary form.

  /** The next record; false after the time-out, at the end of the connection or on a negative length. */
  bool receive(Record& record, int timeoutMs);
  /** The payload of the next record whose payload contains `key`; records before it are dropped. */
  bool receive(const std::string& key, std::string& payload, int timeoutMs);
  /** The payload of the next record of the type, empty after the time-out; records before it are dropped. */
  std::string receiveType(int type, int timeoutMs);

  // Text form.

  /** The complete lines received so far (without their line feeds); first waits up to timeoutMs for data. */
  std::vector<std::string> lines(int timeoutMs);
  /** Collects replies until `count` line feeds have arrived or the time is up. */
  std::string receiveLines(int count, int timeoutMs = 20000);
  /** Sends the command text and collects `count` reply lines. */
  std::string ask(const std::string& commands, int count = 1);
  /** Repeats "get key" until the key exists (values become keys when their owner first reports them). */
  std::string getWhenDefined(const std::string& key);

  /**
   * For an agent loop in this process, which answers only while it cycles:
   * sends the command text, then runs `cycle` up to `cycles` times until a
   * reply line has arrived; returns what arrived.
   */
  std::string askWhileCycling(const std::string& commands, const std::function<void()>& cycle, int cycles = 20);
  /** askWhileCycling("get key") until the key exists, at most 30 times. */
  std::string getWhenDefinedWhileCycling(const std::string& key, const std::function<void()>& cycle);
  /**
   * Sends "get representation:<name>" for every name, then runs `cycle` up to
   * `cycles` times (reading what arrives within 50 ms after each) until the
   * text of every one has come; those that came by name.
   */
  std::map<std::string, std::string> getRepresentations(const std::vector<std::string>& names,
                                                        const std::function<void()>& cycle, int cycles = 20);

private:
  /** Appends what arrives within timeoutMs (0: only what is there) to the buffer: 1, or 0 when nothing came, -1 when the connection ended. */
  int fill(int timeoutMs);
  /** Appends everything that is there without waiting. */
  void drain();

  int fd = -1;
  std::string buffer;
};

/** The number after "[name] " in a representation's text form, searched from `from` on; NaN when absent. */
double valueOf(const std::string& text, const std::string& name, std::size_t from = 0);
} // namespace testsupport
