#include "framework/Representation.h"

#include "framework/DebugPlugin.h"

Representation::Representation(const char* name) : debugContext(DebugPlugin::getDebugContext(name)) {}

// The bookkeeping (mutex, counters, transfer flag) belongs to the instance, not
// to its value: a copy starts fresh, an assignment keeps the target's.
Representation::Representation(const Representation& other)
  : Streamable(other), PluginRepresentationBase(other), debugContext(other.debugContext)
{
}

Representation& Representation::operator=(const Representation&)
{
  return *this;
}

Representation::~Representation() = default;
