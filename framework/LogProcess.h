#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <string>

class Config;
class LogRing;
namespace net
{
class UDPSocket;
class Addr;
}

/**
 * The one sink of every Log line. Created by main right after the command line
 * was read:
 *
 *   LogProcess logProcess(verbose);
 *   if(logProcess.isSecondProcess())
 *     return 0;               // the forked watcher: the agent has died, crash log written
 *
 * Each line is echoed on standard output (verbose), sent as a datagram
 * "[%02d][%s] %s" to a client that asked for the stream ("veltrunes log start"
 * to UDP port udpPort + player number, from loopback or the configured
 * allowedHost), and kept in a shared-memory ring. A second OS process, forked
 * by the constructor (configuration "log", key "secondProcess"), writes the
 * ring into the crash log ("file", default "crash.log") once the agent has
 * ended without destroying its LogProcess while it still ran (once the run is
 * over the watcher is told to go, see endWatcher). Control datagrams are taken by a
 * listener thread, so a line costs no system call unless it is printed or
 * streamed.
 *
 * Lines from several threads are serialised, so each arrives whole.
 */
class LogProcess
{
public:
  /** Ends the program with status 1 when another LogProcess exists or the ring/fork cannot be set up. */
  explicit LogProcess(bool verbose);
  ~LogProcess();

  LogProcess(const LogProcess&) = delete;
  LogProcess& operator=(const LogProcess&) = delete;

  /** True inside the forked watcher process (after the agent has ended). */
  bool isSecondProcess() const { return secondProcessId == 0; }

  /** Delivers one line (text includes its "\n"; length characters are used). */
  void write(const std::string& name, const char* text, int length);

  /** The process-wide LogProcess, or null. */
  static LogProcess* instance();

  /** Stores the player number (0 becomes 1) and opens the UDP log port; nothing without a LogProcess. */
  static void setPlayerNumber(int number);

  /**
   * The run is over and an orderly end follows: tells the watcher to go now,
   * so that its end overlaps the program's teardown instead of adding to it.
   * The destructor still waits for it. Nothing without a LogProcess or watcher.
   */
  static void endWatcher();

  /** Local UDP port, or 0 while the port is not open (for tests and tools). */
  int getUdpPort() const;
  bool isStreaming() const { return streaming.load(); }

private:
  void openPort();
  /** Handles one waiting control datagram; the caller holds the mutex. */
  void pollControlPort();
  /** The control listener: waits for control datagrams so that writing a line never polls the port. */
  void listenForControl();
  bool senderAllowed() const;
  void runSecondProcess(int agentId);
  void writeCrashLog();

  bool verbose;
  int secondProcessId = -1;
  bool watcherEnding = false; // SIGTERM sent to the watcher
  std::unique_ptr<LogRing> ring;
  int playerNumber = 0;
  std::atomic<bool> streaming{false};
  int wakeDescriptors[2] = {-1, -1}; // wakes the control listener for the end
  std::thread controlThread;
  std::unique_ptr<net::UDPSocket> socket;
  std::unique_ptr<net::Addr> destination;
  std::unique_ptr<net::Addr> localAddress;
  std::unique_ptr<net::Addr> sender;
  std::unique_ptr<net::Addr> allowedAddress; // the configured control host besides loopback; null when none
  char controlBuffer[64];
  std::unique_ptr<Config> config;
  std::mutex mutex;
  char datagram[10240 + 512]; // one formatted "[%02d][%s] %s" datagram
};
