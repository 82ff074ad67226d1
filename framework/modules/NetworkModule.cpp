/*
 * Offers a process's representations for reception over the network and passes the socket work to
 * one shared connection. The constructor registers the module as a provider and checks what was
 * selected from it; init() then configures the connection and adds the process. After that,
 * execute() runs the hub pass or marks the process ready, while updateRepresentation() fetches the
 * data.
 */
#include "framework/modules/NetworkModule.h"

#include "framework/Controller.h"
#include "framework/Logging.h"
#include "framework/modules/NetworkModuleLoader.h"
#include "framework/Process.h"
#include "framework/RepresentationProbe.h"
#include "framework/StopFlag.h"

#include <cstdio>
#include <mutex>

namespace
{
// Read at init; known to the command line also when this configuration runs no network module.
const ConfigKeyDeclaration networkKeys("NetworkModule", {"localPort", "remotePort", "remoteHost", "debugProcess"});

// The initializer is run for its side effect; the bool only gives it something to initialize.
const bool factoryRegistered = [] {
  Controller::setNetworkLoaderFactory(&NetworkModuleLoader::make);
  return true;
}();

// The connection outlives every network module; it is closed when the last
// one goes, which for the agent is at its exit.
std::mutex instancesMutex;
int instances = 0;
}

NetworkModule::Connection& NetworkModule::connection()
{
  // Built on the first call; C++ makes this initialization thread-safe.
  static Connection theConnection;
  return theConnection;
}

NetworkModule::NetworkModule(const std::string& name, Process* process) :
  Module(name), name(name), process(process)
{
  (void)factoryRegistered;
  {
    std::lock_guard<std::mutex> lock(instancesMutex);
    ++instances;
  }
  for(ObjectLoader<Representation>* loader : process->getRepresentations())
  {
    std::unique_ptr<ObjectLoader<Representation>> clone = loader->clone();
    if(!clone)
      continue;
    // Registration gets a bare pointer, so registrars owns the clone until the destructor.
    Controller::registerProvider(clone.get(), this->name.c_str(), &NetworkModule::updateRepresentation);
    registrars.push_back(std::move(clone));
  }
  checkSelections();
}

NetworkModule::~NetworkModule()
{
  for(auto& registrar : registrars)
    registrar->destroy();
  registrars.clear();
  std::lock_guard<std::mutex> lock(instancesMutex);
  // With two modules the count goes from 2 to 1 to 0, and only the second destructor shuts the
  // connection down.
  if(--instances == 0)
    connection().shutdown();
}

void NetworkModule::checkSelections()
{
  for(const auto& selection : process->getSelectedProviders())
  {
    // The pair holds the representation first and its provider's name second.
    if(selection.second != name)
      continue;
    const int index = process->findRepresentation(selection.first.c_str());
    if(index < 0)
      continue; // reported by the process as not found
    std::string problem;
    if(!RepresentationProbe::check(*process->getRepresentations()[static_cast<std::size_t>(index)], problem))
    {
      logging::info("NetworkModule: Representation %s cannot be received over the network: %s.\n",
                    selection.first.c_str(), problem.c_str());
      // The loop goes on, so each selected representation that fails the check is logged.
      stopRequested = true;
    }
  }
}

void NetworkModule::init()
{
  Connection::Settings settings;
  settings.localPort = networkConfig.getInt("localPort", settings.localPort);
  settings.remotePort = networkConfig.getInt("remotePort", settings.remotePort);
  settings.remoteHost = networkConfig.getString("remoteHost", settings.remoteHost);
  connection().setUp(settings);
  // Decided by process name alone; without the key, the process called "debug" is the hub.
  isHub = process->getName() == networkConfig.getString("debugProcess", "debug");
  connection().addProcess(process);
}

void NetworkModule::execute()
{
  if(isHub)
    connection().hubPass();
  else
    connection().markReady(process);
}

void NetworkModule::updateRepresentation(Module* module, Representation* representation)
{
  NetworkModule& self = *static_cast<NetworkModule*>(module);
  connection().fetch(*representation, self.log, self.isHub);
}
