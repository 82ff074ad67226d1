/*
 * Checks the example modules and the Sleep module through what can be seen from outside: printed
 * text, representations, the configuration file and elapsed time. Output is captured around the
 * cycles that cause it, so the expected texts belong to exactly those cycles.
 */
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/tools/representations/ExampleRep.h"
#include "modules/tools/representations/ExampleRep2.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <chrono>

#include "framework/DebugRegistry.h"
#include "modules/tools/ExampleModule1.h"

using testsupport::ModuleHarness;

TEST(ExampleModulesTest, CountUpByHalvesAndPrintEveryCycle)
{
  ModuleHarness harness("[main]\nExampleModule1 ExampleRep\nExampleModule2 ExampleRep2\n");
  ASSERT_TRUE(harness.init());
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_EQ(output, "ExampleMod2 in thread\nExampleRep.x = 0.500000\n");
  EXPECT_EQ(harness.get<ExampleRep2>()->value, 1);

  // The counter lives on between calls of runCycles, so x goes on from 0.5 to 1.0 and 1.5.
  const std::string more = ModuleHarness::captureOutput([&] { harness.runCycles(2); });
  EXPECT_EQ(more, "ExampleMod2 in thread\nExampleRep.x = 1.000000\nExampleMod2 in thread\nExampleRep.x = 1.500000\n");
  EXPECT_DOUBLE_EQ(harness.get<ExampleRep>()->x, 1.5);
  EXPECT_EQ(harness.get<ExampleRep2>()->value, 2);

  // The keys it reads land in its configuration file with their defaults.
  harness.stop();
  EXPECT_EQ(harness.readFile("config/ExampleModule1.cfg"),
            "boolTest=1\nfloatTest=1.2\ntestvalue=23\ntext=Hello world!\n");
}

TEST(ExampleModulesTest, DebugRequestsPrintTheTestPose)
{
  ModuleHarness harness("[main]\nExampleModule1 ExampleRep\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  // The returned pointers are used unchecked, so both requests must exist by now; the module has
  // run one cycle before.
  findDebugRequest("printPose")->mode = 2;
  findDebugRequest("printOnce")->mode = 2;
  std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("testPose = 0.000000 1.000000 2.000000 \nmore response for PrintPose\n"), std::string::npos)
    << output;
  EXPECT_NE(output.find("This is printed only once.\n"), std::string::npos);
  // printOnce switched itself to "once"; what happens next is the framework's rule.
  EXPECT_EQ(findDebugRequest("printOnce")->mode.load(), 1);
  // The requests are looked up without the harness, so they are switched off here rather than left
  // set for a later test.
  findDebugRequest("printPose")->mode = 0;
  findDebugRequest("printOnce")->mode = 0;
}

TEST(ExampleModulesTest, ExampleRep2TravelsAsEightBytes)
{
  ExampleRep2 rep;
  EXPECT_EQ(rep.value, 5);
  // A value other than the default 5, so the copy can only get it from the bytes; the sign must
  // survive too.
  rep.value = -7;
  const std::string bytes = testsupport::toBinary(rep);
  ASSERT_EQ(bytes.size(), 8u);
  ExampleRep2 back;
  testsupport::fromBinary(bytes, back);
  EXPECT_EQ(back.value, -7);
}

TEST(ExampleModulesTest, SleepSlowsTheCycleDown)
{
  ModuleHarness harness("[main]\nSleep\n");
  harness.set<HeadMotionRequest>();
  harness.writeFile("config/Sleep.cfg", "sleep_time=30000\n");
  ASSERT_TRUE(harness.init());
  const auto start = std::chrono::steady_clock::now();
  harness.runCycles(3);
  // Three cycles of 30000 microseconds make 90 ms. Only the lower bound is checked, because a busy
  // machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
}
