#pragma once

// Process-wide registries behind the debug interface: named switches
// (DebugRequest) and named values (DebugModifyEntry). Code registers a name by
// asking for it; while no client is interested the answer is null and the cost
// is one hash lookup.
//
// Several process threads and the debug server's thread share these objects.
// The counters and modes are atomics; the texts (`text`, `value`, `setValue`)
// and the registries themselves are guarded by one lock: hold a DebugLock while
// touching a text, or use the helpers below, which take it themselves.
// Entries are never removed, so pointers to them stay valid until exit.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>

#include "framework/Streamable.h"
#include "framework/Streams.h"

class DebugRequest
{
public:
  explicit DebugRequest(const std::string& name) : name(name) {}

  // Appends output for the client that switched this request on.
  void addText(const std::string& more);

  const std::string name;
  std::string text; // output text filled by the asking code; emptied at every access
  std::atomic<int> isNew{1}; // 1 until announced to the console
  std::atomic<int> mode{0}; // 0 off, 1 once, 2 on
  std::atomic<int> accessCount{0}; // accesses while the mode was once or on
};

class DebugModifyEntry
{
public:
  explicit DebugModifyEntry(const std::string& key) : key(key), value(key) {}

  const std::string key;
  std::atomic<int> isNew{1}; // 1 until announced to the console
  std::atomic<int> watchCount{0}; // active get and watch subscriptions over all clients
  std::string value; // watched text, written by the value's owner
  std::string setValue; // text a client set
  std::atomic<int> setMode{0}; // 0 none, 1 once, 2 permanent
  std::atomic<int> accessCount{0}; // accesses while watched or while a set was pending
  std::string rejection; // why the last refused set was refused, naming the key
  std::atomic<int> rejectionCount{0}; // sets refused so far
  // Rules of the value beyond its type (a configuration key's range), for the
  // debug server to refuse a set text at once: the problem, or empty when the
  // text may be set. Empty function: the type's rules only.
  std::function<std::string(const std::string& text)> checkSet;

  // Ends the pending set without touching the value and tells its clients why.
  void refuseSet(const std::string& problem);
};

// Holds the registries' lock (recursive: the helpers may be called under it).
class DebugLock
{
public:
  DebugLock();

private:
  std::unique_lock<std::recursive_mutex> lock;
};

// The request while its mode is once or on (text emptied, access counted), else
// null; the first call for a name registers it, switched off.
DebugRequest* getDebugRequest(const char* name);

// The entry while a client watches it or a set is pending (access counted), else
// null; the first call for a key registers it.
DebugModifyEntry* getDebugModify(const char* key);
DebugModifyEntry* getDebugModify(const std::string& key);

// The entry of a key whatever its state, registering it when new; counts no
// access. For owners that keep the pointer and poll watchCount/setMode.
DebugModifyEntry* registerDebugModify(const char* key);

// getDebugModify for an entry registered beforehand: the same answer, but
// without the lock and the lookup by name while nobody is interested, for
// owners that ask every cycle.
DebugModifyEntry* getDebugModify(DebugModifyEntry& registered);

// The owner's side of a value: when a set is pending, read it into `value`
// (text format) and end a one-time set; when watched, publish `value` as text.
// Returns whether the entry was active.
template <class T> bool debugModify(const char* key, T& value);
template <class T> void applyDebugModify(DebugModifyEntry& entry, T& value);

// For the debug server. The find functions register nothing.
DebugRequest* findDebugRequest(const std::string& name);
DebugModifyEntry* findDebugModify(const std::string& key);
bool takeNewDebugRequests(); // returns the newRequests flag and clears it
bool takeNewDebugKeys(); // returns the newKeys flag and clears it
void forEachDebugRequest(const std::function<void(DebugRequest&)>& visit); // under the lock
void forEachDebugModify(const std::function<void(DebugModifyEntry&)>& visit); // under the lock

namespace vt
{
// A value at the top level of a debug text: a streamable object as its members
// (without braces), anything else as one value.
template <class T> void streamDebugValue(InStream* in, OutStream* out, T& value)
{
  if constexpr(std::is_base_of_v<Streamable, T>)
    value.serialize(in, out);
  else if constexpr(HasSerializeMembers<T>::value)
    value.serializeMembers(in, out);
  else
    streamValue(in, out, value);
}

// Reads a client's text into `value` with the checked text reader; returns
// the problem, empty when the whole text is a sound value of the type.
template <class T> std::string readDebugText(const std::string& text, T& value)
{
  std::string copy = text;
  StringStream stream(copy);
  InStream in(stream, false);
  in.textReader.checked = true;
  vt::streamDebugValue(&in, nullptr, value);
  in.textReader.finish(stream);
  return in.textReader.problem;
}
} // namespace vt

template <class T> void applyDebugModify(DebugModifyEntry& entry, T& value)
{
  DebugLock lock;
  if(entry.setMode.load() != 0)
  {
    // A text that is not a sound value must leave the value as it was, or its
    // users would work on half-read data: the value is kept in its exact
    // binary form (it may be of an abstract type, a representation) and
    // restored when the text is refused.
    std::string saved;
    {
      StringStream stream(saved);
      OutStream out(stream, true);
      vt::streamDebugValue(nullptr, &out, value);
    }
    const std::string problem = vt::readDebugText(entry.setValue, value);
    if(problem.empty())
    {
      if(entry.setMode.load() == 1)
        entry.setMode = 0;
    }
    else
    {
      StringStream stream(saved);
      InStream in(stream, true);
      vt::streamDebugValue(&in, nullptr, value);
      entry.refuseSet(problem);
    }
  }
  if(entry.watchCount.load() > 0)
  {
    entry.value.clear();
    StringStream stream(entry.value);
    OutStream out(stream, false);
    vt::streamDebugValue(nullptr, &out, value);
    if(entry.setMode.load() == 1)
      entry.setMode = 0;
  }
}

template <class T> bool debugModify(const char* key, T& value)
{
  DebugLock lock;
  DebugModifyEntry* entry = getDebugModify(key);
  if(!entry)
    return false;
  applyDebugModify(*entry, value);
  return true;
}
