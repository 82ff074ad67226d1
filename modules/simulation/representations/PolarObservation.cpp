#include "modules/simulation/representations/PolarObservation.h"

#include "framework/Streamable.h"

void streamValue(InStream* in, OutStream* out, std::map<int, PolarObservation>& value)
{
  int count = static_cast<int>(value.size());
  streamValue(in, out, count);
  if(out)
  {
    for(auto& [id, observation] : value)
    {
      int key = id;
      streamValue(in, out, key);
      streamValue(in, out, observation);
    }
  }
  else
  {
    // The entries' nodes are reused for the entries read, so reading a copy
    // of the same size as before (every cycle of a transfer) allocates nothing.
    constexpr int maxSpares = 8; // more than the ids of flags or goal posts
    std::map<int, PolarObservation>::node_type spares[maxSpares];
    int numOfSpares = 0;
    while(!value.empty())
    {
      auto node = value.extract(value.begin());
      if(numOfSpares < maxSpares)
        spares[numOfSpares++] = std::move(node);
    }
    count = vt::limitListCount(in, count);
    for(int i = 0; i < count; ++i)
    {
      int key = 0;
      PolarObservation observation;
      streamValue(in, out, key);
      streamValue(in, out, observation);
      const auto entry = value.find(key);
      if(entry != value.end())
        entry->second = observation;
      else if(numOfSpares > 0)
      {
        auto& node = spares[--numOfSpares];
        node.key() = key;
        node.mapped() = observation;
        value.insert(std::move(node));
      }
      else
        value.emplace(key, observation);
    }
  }
}
