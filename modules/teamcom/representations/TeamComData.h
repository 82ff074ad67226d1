#pragma once

#include <vector>

#include "framework/Streamable.h"

class BitField;

// A list of team-message chunks in message order. The chunks belong to the
// provider of the representation and are valid only in the cycle in which it
// was provided; destroying the list frees nothing.
//
// The pointers mean nothing in another process, so the lists are not
// serialised: a transferred or watched copy is an empty list.
class TeamComData
{
public:
  std::vector<BitField*> chunks;

  void serializeMembers(InStream*, OutStream*) {}
};

// Declares a representation that is a bare chunk list.
#define TEAMCOM_DATA_REPRESENTATION(Name) \
  REPRESENTATION_BASE(Name) \
  class Name : public Name##Base, public TeamComData \
  { \
  public: \
    void serialize(InStream* in, OutStream* out) override { serializeMembers(in, out); } \
  };
