#include "framework/modules/RepTransfer.h"

#include "framework/Controller.h"
#include "framework/Logging.h"
#include "framework/Process.h"
#include "framework/modules/RepTransferLoader.h"
#include "framework/RepresentationProbe.h"
#include "framework/StopFlag.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

namespace
{
// The controller creates transfer modules through this factory.
const bool factoryRegistered = [] {
  Controller::setTransferLoaderFactory(&RepTransferLoader::make);
  return true;
}();

// Waits for the source's update step to release the representation. A wait
// that never ends (two processes copying the same representation from each
// other) still ends with the program.
bool lockSource(Representation& representation)
{
  while(!representation.mutex.try_lock())
  {
    if(stopRequested.load(std::memory_order_relaxed))
      return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  return true;
}
}

RepTransfer::RepTransfer(const std::string& name, Process* source) :
  Module(name), name(name), source(source), buffer(bufferSize)
{
  (void)factoryRegistered;
  for(ObjectLoader<Representation>* loader : source->getRepresentations())
  {
    std::unique_ptr<ObjectLoader<Representation>> clone = loader->clone();
    if(!clone)
      continue;
    Controller::registerProvider(clone.get(), this->name.c_str(), &RepTransfer::updateRepresentation);
    registrars.push_back(std::move(clone));
  }
  checkSelections();
}

RepTransfer::~RepTransfer()
{
  for(auto& registrar : registrars)
    registrar->destroy();
  registrars.clear();
  sourceLookup.clear();
}

void RepTransfer::checkSelections()
{
  Controller* controller = Controller::getInstance();
  if(!controller)
    return;
  const auto destination = controller->getModuleToProcess().find(name);
  if(destination == controller->getModuleToProcess().end())
    return;
  Process& process = *destination->second;
  for(const auto& selection : process.getSelectedProviders())
  {
    if(selection.second != name)
      continue;
    const std::string& representation = selection.first;
    const int index = source->findRepresentation(representation.c_str());
    if(index < 0)
    {
      // Unknown in the source process. When the destination declares it,
      // this module still takes the update step, which reports the error.
      const int own = process.findRepresentation(representation.c_str());
      if(own >= 0)
        Controller::registerProvider(process.getRepresentations()[static_cast<std::size_t>(own)], name.c_str(),
                                     &RepTransfer::updateRepresentation);
      continue;
    }
    std::string problem;
    if(!RepresentationProbe::check(*source->getRepresentations()[static_cast<std::size_t>(index)], problem))
    {
      logging::info("[RepTransfer] ERROR: Representation %s cannot be transferred from %s to %s: %s.\n",
                    representation.c_str(), source->getName().c_str(), process.getName().c_str(), problem.c_str());
      stopRequested = true;
    }
  }
}

void RepTransfer::updateRepresentation(Module* module, Representation* representation)
{
  static_cast<RepTransfer*>(module)->copy(*representation);
}

void RepTransfer::copy(Representation& destination)
{
  const char* representationName = destination.getName();
  auto found = sourceLookup.find(std::string_view(representationName));
  if(found == sourceLookup.end())
  {
    const int index = source->findRepresentation(representationName);
    if(index < 0)
    {
      log << "ERROR: Representation " << representationName << " can not be provided!" << std::endl;
      logging::info("[RepTransfer] ERROR: Representation %s is not provided.\n", representationName);
      stopRequested = true;
      return;
    }
    found = sourceLookup.emplace(representationName, source->getRepresentations()[static_cast<std::size_t>(index)]->instance).first;
  }
  Representation* sourceRepresentation = found->second;
  if(!sourceRepresentation)
  {
    logging::info("[RepTransfer] ERROR: source representation %s instance is NULL\n", representationName);
    stopRequested = true;
    return;
  }

  // The first copy waits for a running update of the source, so the
  // destination never starts from defaults; later copies skip a cycle in which
  // the source is being updated and keep the previous value, so a process is
  // not held up by a provider that waits for input.
  const bool locked = destination.updateCounter.load(std::memory_order_relaxed) == 0
                        ? lockSource(*sourceRepresentation)
                        : sourceRepresentation->mutex.try_lock();
  if(locked)
  {
    int size = sourceRepresentation->writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
    while(size < 0 && buffer.size() < static_cast<std::size_t>(maxBufferSize))
    {
      buffer.resize(std::min<std::size_t>(buffer.size() * 2, maxBufferSize));
      size = sourceRepresentation->writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
    }
    sourceRepresentation->mutex.unlock();

    if(size < 0)
    {
      // Keeps the previous value rather than a cut-off one.
      if(std::find(oversized.begin(), oversized.end(), representationName) == oversized.end())
      {
        oversized.push_back(representationName);
        logging::info("[RepTransfer] ERROR: Representation %s is larger than %d bytes and is not copied.\n",
                      representationName, maxBufferSize);
      }
    }
    else if(destination.readFromBufferChecked(buffer.data(), size) != size)
      log << "ERROR: Representation " << representationName << " read back differently than written." << std::endl;
  }
  destination.transferred = true;
}
