#pragma once

#include "framework/Streamable.h"

// One reply of a debug command handler, on its way to the client. The type id
// is the first byte of the record in binary mode; text mode sends only type 0.
class DebugData : public Streamable
{
public:
  explicit DebugData(int typeId) : typeId(typeId) {}

  const int typeId;
};
