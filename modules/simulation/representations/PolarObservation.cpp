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
    value.clear();
    count = vt::limitListCount(in, count);
    for(int i = 0; i < count; ++i)
    {
      int key = 0;
      PolarObservation observation;
      streamValue(in, out, key);
      streamValue(in, out, observation);
      value[key] = observation;
    }
  }
}
