#pragma once

#include "framework/Representation.h"

REPRESENTATION_BASE(OppInfo)

// How quickly the opponents reach a ball that lies still.
class OppInfo : public OppInfoBase
{
public:
  double oppApproachSpeed = 0.0; // m/s, mean over the last measured approaches; 0 before the first
  double oppTimeToBall = 0.0;    // ms the quickest opponent needs to reach the ball

  // Moves nothing: the values are neither watched, set nor transferred; a
  // transferred copy keeps its construction values.
  void serialize(InStream*, OutStream*) override {}
};
