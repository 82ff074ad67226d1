#include "tools/monitor/SimsparkStarter.h"
#include "framework/Logging.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

SimsparkStarter::SimsparkStarter() : ownerPid(getpid())
{
  hostName[0] = 0;
  if(gethostname(hostName, sizeof(hostName)) != 0)
    hostName[0] = 0;
  hostName[sizeof(hostName) - 1] = 0;
  // Agents on one machine start their search at different ports, 100 apart so
  // that the server's two ports never collide with each other's pairs.
  const int offset = static_cast<int>(ownerPid % 50000);
  agentPort = 4000 + offset;
  serverPort = 4100 + offset;
}

SimsparkStarter::~SimsparkStarter()
{
  if(getpid() == ownerPid)
    stop();
}

bool SimsparkStarter::isPortFree(int port)
{
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if(fd < 0)
    return false;
  sockaddr_in local;
  std::memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = 0;
  if(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
  {
    perror("bind");
    close(fd);
    return false;
  }
  // Address 0.0.0.0 reaches this machine; a listener answers the connect, so
  // the port is free exactly when nobody accepts on it.
  sockaddr_in remote;
  std::memset(&remote, 0, sizeof(remote));
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = htonl(INADDR_ANY);
  remote.sin_port = htons(static_cast<uint16_t>(port & 0xffff));
  const bool free = connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0;
  close(fd);
  return free;
}

bool SimsparkStarter::findFreePorts()
{
  for(int tried = 0; tried < maxPortPairsTried; ++tried)
  {
    if(serverPort > 65535 || agentPort < 1)
    {
      agentPort = 4000;
      serverPort = 4100;
    }
    if(isPortFree(agentPort) && isPortFree(serverPort))
      return true;
    agentPort += 2;
    serverPort += 2;
  }
  return false;
}

bool SimsparkStarter::start(const std::string& command, bool showOutputs)
{
  this->command = command;
  this->showOutputs = showOutputs;
  if(running)
    return true;
  running = true;
  if(!findFreePorts())
  {
    logging::info("SimsparkStarter: no free pair of ports found after %d tries, simspark not started.\n",
                maxPortPairsTried);
    running = false;
    return false;
  }
  logging::info("Starting simspark on %s using ports %d and %d.\n", hostName, agentPort, serverPort);
  if(!launch())
  {
    running = false;
    pid = -1;
    return false;
  }
  sleep(1);
  return true;
}

bool SimsparkStarter::launch()
{
  // Everything the child needs is built before the fork: between fork and exec
  // only async-signal-safe calls are allowed in a threaded program.
  const std::string agentPortText = std::to_string(agentPort);
  const std::string serverPortText = std::to_string(serverPort);
  const char* argv[] = {command.c_str(), "--agent-port", agentPortText.c_str(), "--server-port",
                        serverPortText.c_str(), nullptr};

  // The child reports a failed exec through this pipe; a successful exec
  // closes the write end (close-on-exec), so the parent reads end-of-file.
  int report[2];
  if(pipe2(report, O_CLOEXEC) != 0)
  {
    perror("SimsparkStarter: pipe");
    return false;
  }
  const pid_t child = fork();
  if(child < 0)
  {
    perror("SimsparkStarter: fork");
    close(report[0]);
    close(report[1]);
    return false;
  }
  if(child == 0)
  {
    close(report[0]);
    if(!showOutputs)
    {
      const int devNull = open("/dev/null", O_WRONLY);
      if(devNull >= 0)
      {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if(devNull > STDERR_FILENO)
          close(devNull);
      }
    }
    execvp(argv[0], const_cast<char* const*>(argv));
    const int error = errno;
    ssize_t written = write(report[1], &error, sizeof(error));
    (void)written;
    _exit(127);
  }

  close(report[1]);
  int childError = 0;
  ssize_t got;
  do
    got = read(report[0], &childError, sizeof(childError));
  while(got < 0 && errno == EINTR);
  close(report[0]);
  if(got == static_cast<ssize_t>(sizeof(childError)))
  {
    logging::info("SimsparkStarter: cannot run '%s': %s\n", command.c_str(), std::strerror(childError));
    int status;
    while(waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return false;
  }
  pid = child;
  return true;
}

void SimsparkStarter::stop()
{
  if(!running)
    return;
  running = false;
  // Only ever signal the child this starter created: a pid of 0 or -1 would
  // reach the whole process group or every process of the user.
  if(pid <= 0)
    return;
  const pid_t child = pid;
  pid = -1;
  kill(child, SIGINT);
  bool ended = false;
  for(int i = 0; i < 20; ++i)
  {
    int status;
    const pid_t result = waitpid(child, &status, WNOHANG);
    if(result == child || (result < 0 && errno == ECHILD))
    {
      ended = true;
      break;
    }
    usleep(100000);
  }
  if(ended)
    puts("Simspark stopped.");
  else
  {
    puts("Problem stopping simspark! Now sending SIGKILL.");
    kill(child, SIGKILL);
    int status;
    while(waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    puts("Simspark killed.");
  }
}
