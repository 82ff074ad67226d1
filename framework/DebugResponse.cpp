/*
 * Each handle call announces new requests, sends the text of subscribed requests that were
 * accessed since the last look, and then executes the queued commands. A command therefore gets
 * its first text from a later call at the earliest.
 */
#include "framework/DebugResponse.h"

#include "framework/DebugCommandReader.h"
#include "framework/DebugDataText.h"

#include <algorithm>

DebugResponse::DebugResponse()
{
  queues.commandLines.produce("dr DEBUGREQUEST");
}

void DebugResponse::handle()
{
  if(takeNewDebugRequests())
    forEachDebugRequest([this](DebugRequest& request) {
      if(request.isNew.exchange(0) == 1)
        queues.registrations.produce({"DEBUGREQUEST", request.name});
    });

  subscriptions.visitActive([this](DebugSubscription<DebugRequest>& subscription) {
    DebugRequest& request = *subscription.target;
    const int accessCount = request.accessCount.load();
    // Several accesses between two looks, say from 7 to 10, give one reply with the latest text.
    if(accessCount != subscription.lastAccess)
    {
      std::string text;
      {
        DebugLock lock;
        text = request.text;
      }
      if(!text.empty())
        queues.output.produce(std::make_unique<DebugDataText>(request.name + "> " + text));
      subscription.lastAccess = accessCount;
      if(subscription.mode == 1)
        subscription.mode = 0;
      int once = 1;
      // Only 1 becomes 0 here; a request that is switched on (2) stays on.
      request.mode.compare_exchange_strong(once, 0);
    }
  });

  std::string line;
  while(queues.input.consume(line))
    execute(line);
}

void DebugResponse::execute(const std::string& line)
{
  const std::string name = getWord(line, 1);
  DebugRequest* request = findDebugRequest(name);
  if(!request)
  {
    queues.output.produce(std::make_unique<DebugDataText>(name + " undefined."));
    return;
  }
  if(getWord(line, 0) != "dr")
    return;
  const std::string mode = getWord(line, 2);
  if(mode.empty() || mode == "on")
    activate(*request, 2);
  else if(mode == "once")
    activate(*request, 1);
  else if(mode == "off")
    activate(*request, 0);
}

void DebugResponse::activate(DebugRequest& request, int mode)
{
  // A new subscription notes the access count before the mode is set, so the first access that the
  // mode allows already counts as new.
  DebugSubscription<DebugRequest>& subscription = subscriptions.of(request, request.name);
  subscriptions.list(subscription);
  subscription.mode = mode;
  request.mode = mode;
}
