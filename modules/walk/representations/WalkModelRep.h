#pragma once

#include "framework/Representation.h"
#include "modules/walk/representations/WalkRecords.h"

REPRESENTATION_BASE(WalkModelRep)
/**
 * Points at the one walk model, owned by its provider; null until the
 * provider's first update. Readers use the parameter sets in place and never
 * free or replace the model.
 */
class WalkModelRep : public WalkModelRepBase
{
public:
  WalkModel* model = nullptr;

  // The address would mean nothing in another process or program, so the two
  // parameter sets travel; a received copy points at its own model holding them.
  void serialize(InStream* in, OutStream* out) override
  {
    WalkModel values = model ? *model : WalkModel();
    streamMember(in, out, "parameters", values.parameters.values);
    streamMember(in, out, "simulationParameters", values.simulationParameters.values);
    if(in)
    {
      received = values;
      model = &received;
    }
  }

private:
  WalkModel received;
};
