/*
 * Lets one debug client read, watch and override registered values by key. Each pass first reports
 * from the subscriptions, then executes new commands, then reports refused sets, so a get or watch
 * is answered by a later pass at the earliest. The entries are shared between clients and with the
 * code that uses the values, so their value strings are handled under DebugLock.
 */
#include "framework/DebugModify.h"

#include "framework/DebugCommandReader.h"
#include "framework/DebugDataLabeledText.h"
#include "framework/DebugDataText.h"

DebugModify::DebugModify()
{
  for(const char* command : {"get", "watch", "set", "setOnce", "unset"})
    queues.commandLines.produce(std::string(command) + " STREAMABLE");
}

DebugModify::~DebugModify()
{
  subscriptions.visitAll([](DebugSubscription<DebugModifyEntry>& subscription) {
    // Gives back the count that setMode took for a subscription still on.
    if(subscription.mode != 0)
      --subscription.target->watchCount;
  });
}

void DebugModify::handle()
{
  if(takeNewDebugKeys())
    forEachDebugModify([this](DebugModifyEntry& entry) {
      // The exchange lets one handler alone announce a key, even with several clients.
      if(entry.isNew.exchange(0) == 1)
        queues.registrations.produce({"STREAMABLE", entry.key});
    });

  subscriptions.visitActive([this](DebugSubscription<DebugModifyEntry>& subscription) {
    DebugModifyEntry& entry = *subscription.target;
    // Read before the value is copied: an access in between changes the count again, so a watch
    // reports it in the next pass.
    const int accessCount = entry.accessCount.load();
    if(accessCount != subscription.lastAccess && subscription.mode != 0)
    {
      std::string value;
      {
        DebugLock lock;
        value = entry.value;
      }
      if(subscription.mode == 1)
      {
        queues.output.produce(std::make_unique<DebugDataText>("set " + entry.key + " " + value));
        setMode(entry, 0);
      }
      else
        queues.output.produce(std::make_unique<DebugDataLabeledText>(entry.key, value));
    }
    subscription.lastAccess = accessCount;
  });

  std::string line;
  while(queues.input.consume(line))
    execute(line);
  reportRefusedSets();
}

void DebugModify::reportRefusedSets()
{
  for(auto i = pendingSets.begin(); i != pendingSets.end();)
  {
    DebugModifyEntry& entry = *i->first;
    const int refused = entry.rejectionCount.load();
    // Several refusals between two passes give one reply, since only a changed count is seen.
    if(refused != i->second)
    {
      DebugLock lock;
      queues.output.produce(std::make_unique<DebugDataText>(entry.rejection));
      i->second = refused;
    }
    // A permanent set stays watched: a later cycle's value may not take it.
    if(entry.setMode.load() == 0)
      i = pendingSets.erase(i);
    else
      ++i;
  }
}

void DebugModify::execute(const std::string& line)
{
  const std::string command = getWord(line, 0);
  const std::string key = getWord(line, 1);
  DebugModifyEntry* entry = findDebugModify(key);
  if(!entry)
  {
    queues.output.produce(std::make_unique<DebugDataText>(key + " undefined."));
    return;
  }
  if(command == "get")
    setMode(*entry, 1);
  else if(command == "watch")
    setMode(*entry, getWord(line, 2) == "off" ? 0 : 2);
  else if(command == "unset")
  {
    DebugLock lock;
    entry->setMode = 0;
    entry->setValue.clear();
  }
  else if(command == "set" || command == "setOnce")
  {
    DebugLock lock;
    // Takes the rest of the line, not one word: "set a.b 1 2" sets "1 2". Without a value the text
    // is empty.
    const std::string text = line.substr(static_cast<std::size_t>(getWordStart(line, 2)));
    // Breaking the value's own rules is answered now; a set made before stays.
    const std::string problem = entry->checkSet ? entry->checkSet(text) : std::string();
    if(!problem.empty())
    {
      queues.output.produce(std::make_unique<DebugDataText>("set " + entry->key + " refused: " + problem));
      return;
    }
    entry->setValue = text;
    entry->setMode = command == "set" ? 2 : 1;
    // The present count is the baseline, so refusals of earlier sets are not reported for this
    // one.
    pendingSets[entry] = entry->rejectionCount.load();
  }
}

void DebugModify::setMode(DebugModifyEntry& entry, int mode)
{
  DebugSubscription<DebugModifyEntry>& subscription = subscriptions.of(entry, entry.key);
  // Repeating a mode must not count twice. Going from 1 to 2 leaves watchCount alone too; only
  // leaving or reaching 0 changes it.
  if(subscription.mode == mode)
    return;
  if(subscription.mode == 0)
  {
    ++entry.watchCount;
    subscriptions.list(subscription);
  }
  else if(mode == 0)
    --entry.watchCount;
  subscription.mode = mode;
}
