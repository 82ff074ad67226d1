#pragma once

// State that the modules of all processes of the program share, such as the
// side choices of the supporter placement: one record per type, owned by the
// program's Controller and handed to the modules that ask for it, each behind
// its own plain mutex.
//
//   struct PlacementMemory { int forwardSide = -1; };
//   SharedState::Access<PlacementMemory> memory = sharedState.access<PlacementMemory>();
//   memory->forwardSide = 1; // the record stays locked while `memory` lives
//
// Hold an access only for one computation and take no second access of the
// same type while holding one: the lock is not recursive. reset() puts every
// record back to a default-constructed one (a new game, a test).

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

class SharedState
{
  struct EntryBase
  {
    virtual ~EntryBase() = default;
    virtual void reset() = 0;
    std::mutex mutex;
  };

  template <class T>
  struct Entry : EntryBase
  {
    void reset() override
    {
      value.reset(); // the old record goes first: it may hold resources the new one would want
      value = std::make_unique<T>();
    }
    std::unique_ptr<T> value = std::make_unique<T>();
  };

public:
  /** Exclusive use of the record of type T for as long as the access lives. */
  template <class T>
  class Access
  {
  public:
    T* operator->() const { return value; }
    T& operator*() const { return *value; }

  private:
    friend class SharedState;
    Access(std::mutex& mutex, T* value) : lock(mutex), value(value) {}
    std::unique_lock<std::mutex> lock;
    T* value;
  };

  SharedState() = default;
  SharedState(const SharedState&) = delete;
  SharedState& operator=(const SharedState&) = delete;

  /** Locks the record of type T, made by its default constructor on first use. */
  template <class T>
  Access<T> access()
  {
    Entry<T>* entry;
    {
      std::lock_guard<std::mutex> lock(entriesMutex);
      std::unique_ptr<EntryBase>& slot = entries[std::type_index(typeid(T))];
      if(!slot)
        slot = std::make_unique<Entry<T>>();
      entry = static_cast<Entry<T>*>(slot.get());
    }
    return Access<T>(entry->mutex, entry->value.get());
  }

  /** Replaces every record by a default-constructed one, waiting for the records in use. */
  void reset()
  {
    std::lock_guard<std::mutex> lock(entriesMutex);
    for(auto& [type, entry] : entries)
    {
      std::lock_guard<std::mutex> entryLock(entry->mutex);
      entry->reset();
    }
  }

private:
  std::mutex entriesMutex;
  std::map<std::type_index, std::unique_ptr<EntryBase>> entries; // entries are never removed: accesses stay valid
};
