#pragma once

#include <atomic>
#include <string>

#include "framework/DebugRegistry.h"
#include "framework/Streams.h"

// The walking engine's side of its debug values. The engine keeps the entries
// (registered once) and polls them: while nobody watches or sets a value the
// cost is two atomic reads, and only a watched value is formatted.

// When the entry is watched: shows `value` as text ("%f ") and clears a
// pending one-time set.
inline void publishDebugValue(DebugModifyEntry* entry, double value)
{
  if(!entry || entry->watchCount.load(std::memory_order_relaxed) <= 0)
    return;
  DebugLock lock;
  entry->value.clear();
  StringStream stream(entry->value);
  OutStream out(stream, false);
  out.writer->writeDouble(value, *out.stream);
  ++entry->accessCount;
  if(entry->setMode.load() == 1)
    entry->setMode = 0;
}

// A value a client may set and watch: a pending set is read into `value`
// (a one-time set once), and watchers are shown the value afterwards.
template <class T> void serveDebugValue(DebugModifyEntry* entry, T& value)
{
  if(!entry || (entry->watchCount.load(std::memory_order_relaxed) <= 0 &&
                entry->setMode.load(std::memory_order_relaxed) == 0))
    return;
  DebugLock lock;
  applyDebugModify(*entry, value);
  if(entry->watchCount.load() > 0)
    ++entry->accessCount;
}

// A value that is only shown: a client's set changes nothing.
template <class T> void serveWatchOnly(DebugModifyEntry* entry, const T& value)
{
  if(!entry || entry->watchCount.load(std::memory_order_relaxed) <= 0)
    return;
  T copy = value;
  serveDebugValue(entry, copy);
}
