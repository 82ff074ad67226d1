#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "framework/Config.h"
#include "framework/Controller.h"
#include "framework/DebugPlugin.h"
#include "framework/LogProcess.h"
#include "tools/monitor/MonitorConnectionPlugin.h"
#include "framework/StopFlag.h"

namespace
{
/** Adds "name.key=value" to the command-line overrides; false when it has no "=" or no "." before it. */
bool addOverride(const std::string& text)
{
  const std::size_t equals = text.find('=');
  if(equals == std::string::npos)
    return false;
  const std::size_t dot = text.find('.');
  if(dot == std::string::npos || dot > equals || dot == 0 || dot + 1 == equals)
    return false;
  addConfigOverride(text.substr(0, dot), text.substr(dot + 1, equals - dot - 1), text.substr(equals + 1));
  return true;
}

const char* const usageText =
  "Usage: agent [-v] [-c Name.key=value]... [-h]\n"
  "The control program of one player of the 3D soccer simulation: it connects to the\n"
  "simulation server and answers every perception with the player's motions.\n"
  "\n"
  "  -v                      print every log line\n"
  "  -c, --config Name.key=value\n"
  "                          override key of configuration Name for this run (not saved)\n"
  "  -h, --help              print this text and end\n"
  "\n"
  "Examples:\n"
  "  agent -c SimSparkConnection.unum=2 -c SimSparkConnection.teamname=Veltrunes\n"
  "  agent -c SimSparkConnection.ip=192.0.2.7 -c SimSparkConnection.port=3100\n"
  "\n"
  "It reads config/modules.cfg, config/<Name>.cfg and the data folders actions/, Kicks/,\n"
  "motions/ below the working directory, saves added configuration defaults there, and\n"
  "writes its log to standard output and crash.log.\n";

/** One line naming what is wrong with the command line, and the hint; the exit status of bad usage. */
int usageError(const std::string& what)
{
  std::fprintf(stderr, "agent: %s\nTry 'agent -h' for the usage.\n", what.c_str());
  return 2;
}
} // namespace

int main(int argc, char** argv)
{
  // The SIGINT handler writes straight to the descriptor; line buffering keeps
  // earlier lines ahead of its message when the output goes to a file or pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  bool verbose = false;
  for(int i = 1; i < argc; ++i)
  {
    const char* argument = argv[i];
    if(std::strcmp(argument, "-v") == 0)
      verbose = true;
    else if(std::strcmp(argument, "-c") == 0 || std::strcmp(argument, "--config") == 0)
    {
      if(i + 1 >= argc)
        return usageError(std::string(argument) + " needs an override Name.key=value");
      if(!addOverride(argv[++i]))
        return usageError(std::string("override ") + argv[i] + " is not of the form Name.key=value");
    }
    else if(std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)
    {
      std::fputs(usageText, stdout);
      return 0;
    }
    else
      return usageError(std::string("unknown option ") + argument);
  }

  LogProcess logProcess(verbose);
  if(logProcess.isSecondProcess())
    return 0;
  if(exitStatus.load() != 0) // the log process could not start
    return exitStatus.load();

  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = &handleSigInt;
  sigemptyset(&action.sa_mask);
  // Without SA_RESTART: a blocking call of the main thread (a connect, a
  // wait) returns at once and the loop sees the stop.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Controller controller;
  DebugPlugin debugPlugin(&controller);
  DebugPlugin::setInstance(&debugPlugin);
  controller.addPlugin(&debugPlugin);
  MonitorConnectionPlugin monitorConnectionPlugin(&controller);
  controller.addPlugin(&monitorConnectionPlugin);

  const int status = controller.run();
  return status != 0 ? status : exitStatus.load();
}
