/*
 * Registers one provider per fed value while the module is constructed, taking the values from a
 * pointer set beforehand.
 */
#include "StandIn.h"

#include "framework/Controller.h"

namespace testsupport
{
namespace
{
StandInValues* nextValues = nullptr;
} // namespace

void StandIn::feedFrom(StandInValues* values)
{
  nextValues = values;
}

StandIn::StandIn() : values(nextValues)
{
  // Without a preceding feedFrom the module provides nothing instead of dereferencing null.
  static StandInValues none;
  if(!values)
    values = &none;
  for(const auto& [name, entry] : values->all())
  {
    registrars.push_back(entry.makeRegistrar());
    Controller::registerProvider(registrars.back().get(), getNameStatic(), entry.update);
  }
}

MAKE_MODULE(StandIn)
} // namespace testsupport
