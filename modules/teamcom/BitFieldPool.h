#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "modules/teamcom/BitField.h"

// A list of bit fields, owning or views, that is refilled every cycle. The
// fields live in slots that are kept when the list is cleared, so once it has
// held as many fields as a cycle brings, refilling it allocates nothing (an
// owning field of a team-message chunk keeps its bytes in the object). A
// field stays at its address until it is removed.
class BitFieldPool
{
public:
  BitFieldPool() = default;
  BitFieldPool(const BitFieldPool&) = delete;
  BitFieldPool& operator=(const BitFieldPool&) = delete;
  // Moving hands the slots over; the fields keep their addresses.
  BitFieldPool(BitFieldPool&& other) noexcept : slots(std::move(other.slots)), count(other.count)
  {
    other.slots.clear();
    other.count = 0;
  }
  BitFieldPool& operator=(BitFieldPool&& other) noexcept
  {
    slots.swap(other.slots);
    std::swap(count, other.count);
    return *this;
  }

  /** Appends a field made with one of BitField's constructors. */
  template <class... Args> BitField& emplace_back(Args&&... args)
  {
    if(count == slots.size())
      slots.push_back(std::make_unique<Slot>());
    std::optional<BitField>& slot = *slots[count];
    slot.emplace(std::forward<Args>(args)...);
    ++count;
    return *slot;
  }

  /** Removes the fields from index `n` on; a larger `n` changes nothing. */
  void resize(std::size_t n)
  {
    while(count > n)
      slots[--count]->reset();
  }
  void clear() { resize(0); }

  std::size_t size() const { return count; }
  bool empty() const { return count == 0; }
  BitField& operator[](std::size_t i) { return **slots[i]; }
  const BitField& operator[](std::size_t i) const { return **slots[i]; }
  BitField& back() { return **slots[count - 1]; }

  /** Appends the addresses of all fields to `list`, in order. */
  void appendTo(std::vector<BitField*>& list)
  {
    for(std::size_t i = 0; i < count; ++i)
      list.push_back(&**slots[i]);
  }

private:
  using Slot = std::optional<BitField>;
  std::vector<std::unique_ptr<Slot>> slots; // slots[0..count) hold fields
  std::size_t count = 0;
};
