#pragma once

#include <array>

#include "framework/Representation.h"
#include "math/Pose2D.h"

/**
 * One value per formation position id (0..15, the ids of FormationRole),
 * kept in ascending id order like an ordered map, but in fixed storage so
 * that rebuilding it every cycle allocates nothing. An id has no entry until
 * a value is set for it.
 */
template <class T>
class FormationTable
{
public:
  static constexpr int numOfIds = 16;

  static bool isId(int id) { return id >= 0 && id < numOfIds; }

  bool contains(int id) const { return isId(id) && present[static_cast<std::size_t>(id)]; }

  /** The entry of an id, or null when it has none. */
  const T* find(int id) const { return contains(id) ? &values[static_cast<std::size_t>(id)] : nullptr; }

  /** Adds an entry unless the id has one already: the first value set stands. False when nothing was added. */
  bool insert(int id, const T& value)
  {
    if(!isId(id) || contains(id))
      return false;
    set(id, value);
    return true;
  }

  /** Sets or overwrites the entry of an id; ids outside 0..15 are ignored. */
  void set(int id, const T& value)
  {
    if(!isId(id))
      return;
    values[static_cast<std::size_t>(id)] = value;
    present[static_cast<std::size_t>(id)] = true;
  }

  /** Number of ids with an entry. */
  int size() const
  {
    int count = 0;
    for(bool p : present)
      count += p ? 1 : 0;
    return count;
  }

  bool empty() const { return size() == 0; }

  void clear() { present.fill(false); }

  bool operator==(const FormationTable& other) const
  {
    for(int id = 0; id < numOfIds; ++id)
      if(contains(id) != other.contains(id) || (contains(id) && !(*find(id) == *other.find(id))))
        return false;
    return true;
  }

private:
  std::array<T, numOfIds> values{};
  std::array<bool, numOfIds> present{};
};

// Written like a map: the entry count, then id and value per entry in
// ascending id. Entries read with an id outside 0..15 are skipped.
template <class T>
void streamValue(InStream* in, OutStream* out, FormationTable<T>& table)
{
  int count = table.size();
  streamValue(in, out, count);
  if(out)
  {
    for(int id = 0; id < FormationTable<T>::numOfIds; ++id)
      if(table.contains(id))
      {
        int key = id;
        T value = *table.find(id);
        streamValue(in, out, key);
        streamValue(in, out, value);
      }
    return;
  }
  table.clear();
  count = vt::limitListCount(in, count);
  for(int i = 0; i < count; ++i)
  {
    int key = -1;
    T value{};
    streamValue(in, out, key);
    streamValue(in, out, value);
    table.set(key, value);
  }
}

using FormationPoses = FormationTable<Pose2D>;
using FormationDisplacements = FormationTable<double>;

// Target pose of every formation position, for the formation role learner.
REPRESENTATION(FormationOutput,
  (FormationPoses, positions),       // m, rad, field coordinates: target pose per position id
  (FormationDisplacements, displaced)) // per position id: 2.0 when moved off a teammate this cycle, else 0.0

  /** The displacement value of a position id; 0 when it has none. */
  double displacement(int id) const
  {
    const double* value = displaced.find(id);
    return value ? *value : 0.0;
  }
END_REPRESENTATION
