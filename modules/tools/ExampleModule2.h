/*
 * Declares a module without state of its own, whose whole work is one update that turns ExampleRep
 * into ExampleRep2.
 */
#pragma once

#include "framework/Module.h"
#include "modules/tools/representations/ExampleRep.h"
#include "modules/tools/representations/ExampleRep2.h"

MODULE(ExampleModule2)
  REQUIRES(ExampleRep)
  PROVIDES(ExampleRep2)
END_MODULE

/** The second example: reads what ExampleModule1 provides. */
class ExampleModule2 : public ExampleModule2Base
{
public:
  void update(ExampleRep2& exampleRep2) override;
};
