/*
 * Shows the usual parts of a module working together: init reads the configuration and registers
 * the debug values, execute computes and offers them each cycle, and update advances the provided
 * representation. The entries registered in init are used without a null check in execute, so init
 * has to run first.
 */
#include "modules/tools/ExampleModule1.h"

#include <cmath>
#include <cstdio>

#include "framework/DebugContext.h"
#include "framework/Logging.h"
#include "math/Pose2D.h"

namespace
{
// Read at init.
const ConfigKeyDeclaration initKeys("ExampleModule1", {"testvalue", "text", "boolTest", "floatTest"});
} // namespace

void ExampleModule1::init()
{
  testvalue = config.getInt("testvalue", 23);
  // Read only to show how each type is read; their defaults land in the file.
  config.getString("text", "Hello world!");
  config.getBool("boolTest", true);
  config.getFloat("floatTest", 1.2f);
  if(debugContext)
    debugContext->setAgentInfo("multithreading", 1, true);
  sineEntry = registerDebugModify("sine");
  testPoseEntry = registerDebugModify("testPose");
}

void ExampleModule1::execute()
{
  ++counter;
  // One full wave takes about 188 cycles (2 * pi * 30).
  const double sineValue = std::sin(counter / 30.0);
  // The sine is only shown: a one-time set is consumed without taking effect,
  // a permanent one is ignored.
  {
    DebugLock lock;
    if(sineEntry->setMode.load() == 1)
      sineEntry->setMode = 0;
    if(sineEntry->watchCount.load() > 0)
    {
      // The mode is hidden while the value is applied, so that a client sees the computed sine and
      // not its own setting, and is put back afterwards. The lock covers the whole exchange.
      const int setMode = sineEntry->setMode.exchange(0);
      double shown = sineValue;
      applyDebugModify(*sineEntry, shown);
      sineEntry->setMode = setMode;
    }
  }

  // Built anew each cycle, so a value set by a client does not carry over by itself.
  Pose2D testPose(0.0, 1.0, 2.0);
  if(testPoseEntry->watchCount.load() > 0 || testPoseEntry->setMode.load() != 0)
    applyDebugModify(*testPoseEntry, testPose);

  if(getDebugRequest("printPose"))
    logging::info("testPose = %lf %lf %lf \n", testPose.rotation, testPose.translation.x, testPose.translation.y);
  if(getDebugRequest("printPose"))
    logging::info("more response for PrintPose\n");
  if(DebugRequest* printOnce = getDebugRequest("printOnce"))
  {
    logging::info("This is printed only once.\n");
    printOnce->mode = 1;
  }
}

void ExampleModule1::update(ExampleRep& exampleRep)
{
  // Builds on the value of the previous call, so the circle drawn below moves by 0.5 per update.
  exampleRep.x += 0.5;
  logging::info("ExampleMod2 in thread\n");
  if(debugContext)
    debugContext->drawing.circle("ExampleMod2.test", 255, 255, 255, 1, static_cast<float>(exampleRep.x), 0.f, 1.f,
                                 5.f);
}

MAKE_MODULE(ExampleModule1)
