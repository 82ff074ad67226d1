#include "framework/modules/DebugModule.h"

#include "framework/DebugInterface.h"

#include <memory>
#include <mutex>

namespace
{
// One server for the whole program. It lives while any DebugModule exists, so
// it is gone before the registries it refers to are destroyed at exit. The
// mutex keeps two processes that both list DebugModule from polling at once.
std::mutex interfaceMutex;
std::unique_ptr<DebugInterface> interface;
int moduleCount = 0;
std::string address;
int port = DebugInterface::defaultPort;
}

DebugModule::DebugModule()
{
  std::lock_guard<std::mutex> lock(interfaceMutex);
  if(moduleCount++ == 0)
  {
    address = config.getString("address", "127.0.0.1");
    port = config.bindInt("port", DebugInterface::defaultPort, {0, 65535}); // 0: a free port the system picks
  }
}

DebugModule::~DebugModule()
{
  std::lock_guard<std::mutex> lock(interfaceMutex);
  if(--moduleCount == 0)
    interface.reset();
}

void DebugModule::execute()
{
  std::lock_guard<std::mutex> lock(interfaceMutex);
  if(!interface)
    interface = std::make_unique<DebugInterface>(address, port);
  interface->poll();
}

MAKE_MODULE(DebugModule)
