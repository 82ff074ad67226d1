#include "framework/LogProcess.h"

#include "framework/Controller.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/UDPSocket.h"
#include "framework/Config.h"
#include "framework/LogRing.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
LogProcess* theInstance = nullptr;

const char startCommand[] = "veltrunes log start";
const char stopCommand[] = "veltrunes log stop";

// How long the end waits for the watcher after telling it to go (ms) before it kills it.
constexpr int watcherEndLimitMs = 2000;
// The crash log is copied out of the ring in pieces of this size.
constexpr std::size_t crashLogChunk = 102399;

bool startsWith(const char* text, int n, const char* prefix)
{
  const int length = static_cast<int>(std::strlen(prefix));
  return n >= length && std::memcmp(text, prefix, static_cast<std::size_t>(length)) == 0;
}
}

LogProcess::LogProcess(bool verbose) : verbose(verbose)
{
  if(theInstance)
  {
    // This one stays inert; the program ends at its top level.
    logging::error("Only one instance of LogProcess allowed!\n");
    stopWithStatus(1);
    return;
  }
  theInstance = this;
  controlBuffer[0] = 0;
  config = std::make_unique<Config>("log");
  sender = std::make_unique<net::Addr>();
  if(!config->getBool("secondProcess", true))
    return;

  ring = std::make_unique<LogRing>();
  if(!ring->isAttached())
  {
    ring.reset();
    stopWithStatus(1);
    return;
  }
  // Whatever stdio holds now would otherwise be written by both processes.
  std::fflush(stdout);
  std::fflush(stderr);
  // Taken before the fork: by the time the child runs, the agent may already be gone.
  const pid_t agent = getpid();
  const pid_t pid = fork();
  if(pid < 0)
  {
    logging::error("Fork in LogProcess failed!\n");
    ring.reset();
    stopWithStatus(1);
    return;
  }
  if(pid > 0)
  {
    secondProcessId = static_cast<int>(pid);
    return;
  }
  secondProcessId = 0;
  runSecondProcess(static_cast<int>(agent));
}

void LogProcess::runSecondProcess(int agent)
{
  logging::info("LogProcess started...\n");
  // The agent is gone when it no longer exists, or when this process was handed
  // to another parent (the agent died but was not reaped yet).
  for(;;)
  {
    usleep(1000000);
    if(getppid() != agent || kill(static_cast<pid_t>(agent), 0) != 0)
      break;
  }
  logging::info("\nLogProcess AGENT TERMINATED\n");
  writeCrashLog();
}

void LogProcess::writeCrashLog()
{
  std::vector<char> chunk(crashLogChunk + 1);
  std::size_t n = ring->read(chunk.data(), crashLogChunk);
  if(n == 0)
    return;
  const std::string file = config->getString("file", "crash.log");
  logging::info("Writing log messages to %s ...\n", file.c_str());
  FILE* out = std::fopen(Controller::filePath(file).c_str(), "w");
  if(!out)
  {
    logging::info("LogProcess: cannot write crash log %s: %s\n", file.c_str(), std::strerror(errno));
    return;
  }
  do
  {
    chunk[n] = 0;
    // Written by count, so a stray zero byte in a line does not cut the rest.
    std::fwrite(chunk.data(), 1, n, out);
    n = ring->read(chunk.data(), crashLogChunk);
  } while(n > 0);
  std::fclose(out);
}

LogProcess::~LogProcess()
{
  if(controlThread.joinable())
  {
    const char wake = 0;
    const ssize_t written = ::write(wakeDescriptors[1], &wake, 1);
    (void)written; // a full pipe is awake already
    controlThread.join();
  }
  for(int& descriptor : wakeDescriptors)
    if(descriptor >= 0)
    {
      close(descriptor);
      descriptor = -1;
    }
  ring.reset();
  if(secondProcessId > 0)
  {
    // An orderly end: the watcher goes before it can take this for a crash.
    const pid_t watcher = static_cast<pid_t>(secondProcessId);
    if(!watcherEnding)
      kill(watcher, SIGTERM);
    // Bounded: a watcher held up (stopped, say) must not keep the program from ending.
    for(int waited = 0; waitpid(watcher, nullptr, WNOHANG) == 0; ++waited)
    {
      if(waited == watcherEndLimitMs)
      {
        kill(watcher, SIGKILL);
        waitpid(watcher, nullptr, 0);
        break;
      }
      usleep(1000);
    }
  }
  if(socket)
    socket->close();
  socket.reset();
  destination.reset();
  localAddress.reset();
  allowedAddress.reset();
  config.reset();
  sender.reset();
  if(theInstance == this)
    theInstance = nullptr;
}

void LogProcess::endWatcher()
{
  if(!theInstance || theInstance->secondProcessId <= 0 || theInstance->watcherEnding)
    return;
  kill(static_cast<pid_t>(theInstance->secondProcessId), SIGTERM);
  theInstance->watcherEnding = true;
}

LogProcess* LogProcess::instance()
{
  return theInstance;
}

void LogProcess::write(const std::string& name, const char* text, int length)
{
  if(length < 0)
    length = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if(verbose)
  {
    logging::info("[%s] %.*s", name.c_str(), length, text);
  }
  if(socket)
  {
    if(streaming && destination)
    {
      int n = std::snprintf(datagram, sizeof(datagram), "[%02d][%s] %.*s", playerNumber, name.c_str(), length, text);
      if(n >= static_cast<int>(sizeof(datagram)))
        n = static_cast<int>(sizeof(datagram)) - 1;
      if(n > 0)
        socket->send(datagram, static_cast<std::size_t>(n), *destination, 0, net::Socket::SINGLE_ATTEMPT);
    }
  }
  if(ring)
  {
    ring->write("[", 1);
    ring->write(name.data(), name.size());
    ring->write("] ", 2);
    ring->write(text, static_cast<std::size_t>(length));
  }
}

void LogProcess::setPlayerNumber(int number)
{
  if(!theInstance)
    return;
  std::lock_guard<std::mutex> lock(theInstance->mutex);
  theInstance->playerNumber = number == 0 ? 1 : number;
  theInstance->openPort();
}

void LogProcess::openPort()
{
  if(socket || !config->getBool("udp", true))
    return;
  const int port = static_cast<std::uint16_t>(config->getInt("udpPort", 34500) + playerNumber);
  const std::string allowedHost = config->getString("allowedHost", "127.0.0.1");
  try
  {
    allowedAddress = std::make_unique<net::Addr>(0, allowedHost);
  }
  catch(const net::HostNotFound& e)
  {
    logging::info("LogProcess: cannot resolve log.allowedHost \"%s\" (%s); log stream only from 127.0.0.1\n",
                  allowedHost.c_str(), e.what());
    allowedAddress.reset();
  }
  auto newSocket = std::make_unique<net::UDPSocket>();
  newSocket->setReuseAddress(true);
  newSocket->setNonBlocking(true);
  // Like the debug port: loopback unless another address is configured, so
  // that a player on a shared network does not offer its log to everyone.
  const std::string bindHost = config->getString("address", "127.0.0.1");
  try
  {
    localAddress = std::make_unique<net::Addr>(port, bindHost);
  }
  catch(const net::HostNotFound& e)
  {
    logging::info("LogProcess: cannot resolve log.address \"%s\" (%s); log port on 127.0.0.1\n", bindHost.c_str(),
                  e.what());
    localAddress = std::make_unique<net::Addr>(port, std::string("127.0.0.1"));
  }
  try
  {
    newSocket->bind(*localAddress);
  }
  catch(const net::BindErr& e)
  {
    // Another agent may hold the port; playing on without a log stream is better than stopping.
    logging::info("LogProcess: cannot bind UDP log port %d: %s\n", port, e.what());
    localAddress.reset();
    return;
  }
  socket = std::move(newSocket);
  // The listener sleeps in poll until a datagram comes or the end wakes it through this pipe.
  if(pipe2(wakeDescriptors, O_CLOEXEC) != 0)
  {
    logging::info("LogProcess: no log control listener: %s\n", std::strerror(errno));
    wakeDescriptors[0] = wakeDescriptors[1] = -1;
    return;
  }
  controlThread = std::thread(&LogProcess::listenForControl, this);
}

void LogProcess::listenForControl()
{
  for(;;)
  {
    pollfd entries[2] = {{socket->getDescriptor(), POLLIN, 0}, {wakeDescriptors[0], POLLIN, 0}};
    const int ready = ::poll(entries, 2, -1);
    if(ready < 0 && errno != EINTR)
      return;
    if(ready <= 0)
      continue;
    if(entries[1].revents != 0)
      return;
    if(entries[0].revents != 0)
    {
      std::lock_guard<std::mutex> lock(mutex);
      pollControlPort();
    }
  }
}

bool LogProcess::senderAllowed() const
{
  const unsigned int address = sender->getAddress();
  return address == 0x7f000001u || (allowedAddress && address == allowedAddress->getAddress());
}

void LogProcess::pollControlPort()
{
  const int n = socket->receive(controlBuffer, sizeof(controlBuffer) - 1, *sender, 0, net::Socket::SINGLE_ATTEMPT);
  if(n <= 0)
    return;
  controlBuffer[n] = 0;
  const bool start = startsWith(controlBuffer, n, startCommand);
  const bool stop = !start && startsWith(controlBuffer, n, stopCommand);
  if(!start && !stop)
    return;
  if(!senderAllowed())
  {
    logging::info("LogProcess: log control from %s refused (not loopback or log.allowedHost)\n",
                  sender->getHost().c_str());
    return;
  }
  if(start)
  {
    destination = std::make_unique<net::Addr>(config->getInt("udpPort", 34500), sender->getAddress());
    streaming = true;
  }
  else
  {
    destination.reset();
    streaming = false;
  }
}

int LogProcess::getUdpPort() const
{
  return socket && localAddress ? localAddress->getPort() : 0;
}
