#include "framework/LogProcess.h"

#include "framework/LogRing.h"
#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"

#include <cstdio>
#include <cstdlib>

namespace
{
LogProcess* theInstance = nullptr;
}

LogProcess::LogProcess(bool verbose) : verbose(verbose)
{
  if(theInstance)
  {
    std::fputs("Only one instance of LogProcess allowed!\n", stderr);
    std::exit(1);
  }
  theInstance = this;
}

LogProcess::~LogProcess()
{
  theInstance = nullptr;
}

LogProcess* LogProcess::instance()
{
  return theInstance;
}

void LogProcess::write(const std::string& name, const char* text, int length)
{
  std::lock_guard<std::mutex> lock(mutex);
  if(verbose)
    std::printf("[%s] %.*s", name.c_str(), length, text);
}

void LogProcess::setPlayerNumber(int number)
{
  if(theInstance)
    theInstance->playerNumber = number == 0 ? 1 : number;
}

int LogProcess::getUdpPort() const
{
  return 0;
}
