#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/tools/representations/ExampleRep.h"

MODULE(ExampleModule1)
  PROVIDES(ExampleRep)
END_MODULE

/**
 * A module for developers to copy from: a provided representation,
 * configuration keys with defaults, debug values a client watches and sets
 * ("sine", "testPose") and debug requests ("printPose", "printOnce").
 */
class ExampleModule1 : public ExampleModule1Base
{
public:
  void init() override;
  void execute() override;
  void update(ExampleRep& exampleRep) override;

private:
  int testvalue = 0;
  int counter = 0;
  DebugModifyEntry* sineEntry = nullptr;
  DebugModifyEntry* testPoseEntry = nullptr;
};
