/*
 * Keeps two hash tables, one of switches and one of values, behind a single mutex. Running code
 * asks by name and gets null while nobody is interested; the first question adds the entry. Adding
 * one raises a flag, which the debug server's side takes to learn that a walk over the table is
 * worthwhile. Modes and watch counts changed by the clients' handlers decide what the next
 * question returns.
 */
#include "framework/DebugRegistry.h"

#include <unordered_map>

#include "framework/CStringKey.h"

namespace
{
struct Registries
{
  Registries()
  {
    // Short chains: most lookups happen every cycle while nobody debugs.
    values.max_load_factor(0.2f);
  }

  // Recursive because locked code calls back in: debugModify holds a DebugLock while it calls
  // getDebugModify, and applyDebugModify does so while it calls refuseSet.
  std::recursive_mutex mutex;
  // Keyed by C string views, so that asking every cycle builds no string.
  std::unordered_map<CStringKey, DebugRequest, CStringKeyHash> requests;
  std::unordered_map<CStringKey, DebugModifyEntry, CStringKeyHash> values;
  std::atomic<bool> newRequests{false};
  std::atomic<bool> newKeys{false};
};

// Created on first use, so that code running before main may register names.
Registries& registries()
{
  static Registries* instance = new Registries; // never destroyed: entries outlive every user
  return *instance;
}

// The caller must hold the mutex. The entry is built in place because its atomics can be neither
// copied nor moved, and the map never relocates its elements when it grows, so the returned
// pointer stays good.
DebugModifyEntry* findOrAdd(Registries& r, const char* key, bool& created)
{
  const CStringKey view(key);
  auto found = r.values.find(view);
  created = found == r.values.end();
  if(!created)
    return &found->second;
  // Copying the view makes the stored key own its characters.
  DebugModifyEntry& entry =
      r.values.emplace(std::piecewise_construct, std::forward_as_tuple(view), std::forward_as_tuple(key))
          .first->second;
  r.newKeys = true;
  return &entry;
}
} // namespace

DebugLock::DebugLock() : lock(registries().mutex) {}

void DebugRequest::addText(const std::string& more)
{
  DebugLock lock;
  text += more;
}

void DebugModifyEntry::refuseSet(const std::string& problem)
{
  DebugLock lock;
  setMode = 0;
  setValue.clear();
  rejection = "set " + key + " refused: " + problem;
  // A count instead of a flag lets several clients notice the same refusal, each comparing with
  // the number it remembered: 3 at the set and 4 later means a refusal came in between.
  ++rejectionCount;
}

DebugRequest* getDebugRequest(const char* name)
{
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  const CStringKey view(name);
  auto found = r.requests.find(view);
  if(found == r.requests.end())
  {
    r.requests.emplace(std::piecewise_construct, std::forward_as_tuple(view), std::forward_as_tuple(name));
    r.newRequests = true;
    return nullptr;
  }
  DebugRequest& request = found->second;
  if(request.mode.load() == 0)
    return nullptr;
  // Each access starts with an empty text, so output from earlier accesses does not pile up.
  request.text.clear();
  ++request.accessCount;
  return &request;
}

DebugModifyEntry* getDebugModify(const char* key)
{
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  bool created = false;
  DebugModifyEntry* entry = findOrAdd(r, key, created);
  if(created || (entry->watchCount.load() <= 0 && entry->setMode.load() == 0))
    return nullptr;
  ++entry->accessCount;
  return entry;
}

DebugModifyEntry* getDebugModify(const std::string& key)
{
  return getDebugModify(key.c_str());
}

DebugModifyEntry* getDebugModify(DebugModifyEntry& registered)
{
  const auto idle = [&registered] { return registered.watchCount.load() <= 0 && registered.setMode.load() == 0; };
  if(idle())
    return nullptr;
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  // Asked again under the lock, because a client may have ended its watch or set between the first
  // check and here; such an access must not be counted.
  if(idle())
    return nullptr;
  ++registered.accessCount;
  return &registered;
}

DebugModifyEntry* registerDebugModify(const char* key)
{
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  bool created = false;
  return findOrAdd(r, key, created);
}

DebugRequest* findDebugRequest(const std::string& name)
{
  // Only looks, so a name mistyped by a client does not become an entry.
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto found = r.requests.find(CStringKey(name.c_str()));
  return found == r.requests.end() ? nullptr : &found->second;
}

DebugModifyEntry* findDebugModify(const std::string& key)
{
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  auto found = r.values.find(CStringKey(key.c_str()));
  return found == r.values.end() ? nullptr : &found->second;
}

bool takeNewDebugRequests()
{
  // Reading and clearing are one atomic step. A name added just afterwards raises the flag again
  // and is found by the next call.
  return registries().newRequests.exchange(false);
}

bool takeNewDebugKeys()
{
  return registries().newKeys.exchange(false);
}

void forEachDebugRequest(const std::function<void(DebugRequest&)>& visit)
{
  Registries& r = registries();
  // The lock is held during all visits. As it is recursive, it would not stop visit from
  // registering a name, but that could rehash the table and invalidate this loop's iterator.
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  for(auto& entry : r.requests)
    visit(entry.second);
}

void forEachDebugModify(const std::function<void(DebugModifyEntry&)>& visit)
{
  Registries& r = registries();
  std::lock_guard<std::recursive_mutex> lock(r.mutex);
  for(auto& entry : r.values)
    visit(entry.second);
}
