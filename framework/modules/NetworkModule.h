#pragma once

#include "framework/Module.h"
#include "framework/NetworkConnection.h"

#include <memory>
#include <string>
#include <vector>

class Process;

// Exchanges representations with another program over TCP. A module
// configuration line "network <representation>" in a process's section makes
// that process's network module ("network_" + process name) the provider of
// the representation: every cycle its update waits for the representation to
// arrive from the remote program and reads it from its binary image. In the
// other direction, remote programs ask for representations of this program
// and receive them after every cycle of the process that holds them.
//
// All network modules share one connection (configuration "NetworkModule":
// "localPort", "remotePort", "remoteHost", "debugProcess"). The module in the
// process named by "debugProcess" is the hub and does the socket work; the
// others mark their cycles and wait for data.
class NetworkModule : public Module
{
public:
  using Connection = NetworkConnection;

  NetworkModule(const std::string& name, Process* process);
  ~NetworkModule() override;

  const char* getName() const override { return name.c_str(); }
  void init() override;
  void execute() override;

  // The update of every representation this module provides.
  static void updateRepresentation(Module* module, Representation* representation);

  // The program's one connection.
  static Connection& connection();

private:
  void checkSelections();

  std::string name;
  Process* process;
  bool isHub = false;
  std::vector<std::unique_ptr<ObjectLoader<Representation>>> registrars;
  Config networkConfig{"NetworkModule"};
};
