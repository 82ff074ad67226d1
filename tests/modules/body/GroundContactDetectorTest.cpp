/*
 * Feeds foot sensor loads to the ground contact detector cycle by cycle and checks its smoothed
 * load and the contact flag derived from it. Each cycle moves the average towards the summed load
 * of both feet by a configurable factor, and contact holds while the average is above a threshold.
 * The average is not part of the published state, so the fixture reads it as text from the debug
 * registry. That registry also serves to change the threshold at run time, and the last test
 * fetches the values over a local TCP connection.
 */
#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "framework/DebugInterface.h"
#include "framework/DebugRegistry.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/simulation/representations/FSRData.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>

using testsupport::ModuleHarness;

namespace
{
class GroundContactDetectorTest : public ::testing::Test
{
protected:
  void SetUp() override { start(""); }

  void TearDown() override
  {
    // The entries belong to the debug registry and not to this fixture, so the watch and the set
    // mode are undone before the next test.
    avgEntry->watchCount = 0;
    thresholdEntry->setMode = 0;
  }

  // SetUp() calls this with no text, which leaves the detector on its defaults. Tests with their
  // own settings call it again, which replaces the harness. The file has to be written before
  // init().
  void start(const std::string& configFile)
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig({"GroundContactDetector GroundContactState"}));
    harness->set<FSRData>();
    if(!configFile.empty())
      harness->writeFile("config/GroundContactDetector.cfg", configFile);
    ASSERT_TRUE(harness->init());
    avgEntry = registerDebugModify("module:GroundContactDetector:avg");
    avgEntry->watchCount = 1;
    thresholdEntry = registerDebugModify("config:GroundContactDetector:threshold");
  }

  // Every foot sensor gets a quarter of the load (kgf) of its foot.
  void setLoad(float left, float right)
  {
    // The fed object keeps its values, so a load stays on over all following cycles until it is
    // set again.
    FSRData& fsr = harness->fed<FSRData>();
    fsr.LFL = fsr.LFR = fsr.LBL = fsr.LBR = left / 4;
    fsr.RFL = fsr.RFR = fsr.RBL = fsr.RBR = right / 4;
  }

  bool run(int cycles = 1)
  {
    harness->runCycles(cycles);
    // The contact after the last of the cycles; changes in between are not seen.
    return harness->get<GroundContactState>()->contact;
  }

  double avg() const
  {
    // The value is a string shared with the debug interface, so it is read under the lock. Being
    // text, it has limited digits, hence the tolerances in the tests.
    DebugLock lock;
    return std::atof(avgEntry->value.c_str());
  }

  std::unique_ptr<ModuleHarness> harness;
  DebugModifyEntry* avgEntry = nullptr;
  DebugModifyEntry* thresholdEntry = nullptr;
};
} // namespace

TEST_F(GroundContactDetectorTest, StandingRobotGainsContactInTheFifthCycle)
{
  EXPECT_TRUE(harness->get<GroundContactState>()->contact); // before the first update
  setLoad(2.f, 2.f);
  // Each value is 0.9 * previous + 0.1 * 4, starting from 0: 0.4, then 0.36 + 0.4 = 0.76. The
  // fifth, 1.638, is the first above the threshold of 1.5.
  const double expected[] = {0.4, 0.76, 1.084, 1.3756, 1.63804};
  for(int cycle = 0; cycle < 5; ++cycle)
  {
    const bool contact = run();
    EXPECT_NEAR(avg(), expected[cycle], 1e-6) << cycle + 1;
    EXPECT_EQ(contact, cycle == 4) << cycle + 1;
  }
}

TEST_F(GroundContactDetectorTest, LiftedRobotLosesContactInTheTenthCycle)
{
  setLoad(2.f, 2.f);
  // Long enough for the average to settle at the full load of 4.
  run(300);
  EXPECT_NEAR(avg(), 4.0, 1e-5);
  setLoad(0.f, 0.f);
  EXPECT_TRUE(run(9)); // 4.0 * 0.9^9 = 1.55
  EXPECT_FALSE(run()); // 4.0 * 0.9^10 = 1.39
}

TEST_F(GroundContactDetectorTest, BrokenFootUsesTheDecayingPeakOfTheOther)
{
  // factor 1 makes avg the plain sum of both feet.
  start("leftBroken=1\nfactor=1\n");
  setLoad(0.f, 4.f);
  run();
  // The working foot carries 4, and the broken one is given the same value: 4 + 4 = 8.
  EXPECT_NEAR(avg(), 8.0, 1e-6);
  setLoad(5.f, 3.f); // the left sensors are ignored
  run();
  // The right foot now measures 3, while the substitute for the left has only decayed from 4 to
  // 3.98.
  EXPECT_NEAR(avg(), 3.98 + 3.0, 1e-5);

  start("leftBroken=1\nrightBroken=1\nfactor=1\n");
  setLoad(1.f, 4.f);
  run();
  EXPECT_NEAR(avg(), 8.0, 1e-6); // both feet end with the shared substitute
}

TEST_F(GroundContactDetectorTest, AvgEqualToTheThresholdIsNoContact)
{
  start("factor=1\n");
  // 0.75 and its quarters are exact in binary, so the sum is exactly 1.5 and really tests
  // equality.
  setLoad(0.75f, 0.75f);
  EXPECT_FALSE(run());
  setLoad(0.75f, 0.76f);
  EXPECT_TRUE(run());
}

TEST_F(GroundContactDetectorTest, ThresholdSetOverTheDebugInterfaceActsInTheNextCycle)
{
  setLoad(2.f, 2.f);
  // After 20 cycles the average is about 3.5: above the default threshold, but below the 10 set
  // next.
  EXPECT_TRUE(run(20));
  {
    // One lock covers both fields, so the new mode is never seen without its value.
    DebugLock lock;
    thresholdEntry->setValue = "10";
    thresholdEntry->setMode = 2;
  }
  EXPECT_FALSE(run());
}

TEST_F(GroundContactDetectorTest, DefaultsAreWrittenToTheConfigurationFile)
{
  run();
  harness->stop();
  EXPECT_EQ(harness->readFile("config/GroundContactDetector.cfg"),
            "factor=0.1\nleftBroken=0\nrightBroken=0\nthreshold=1.5\n");
}

// The watched values reach a developer's tool: a "get" of each is answered
// with the value of the next cycle, one line per value.
TEST_F(GroundContactDetectorTest, WatchedValuesAreSentByTheDebugServer)
{
  avgEntry->watchCount = 0; // only the client's get watches
  setLoad(2.f, 2.f);
  // Port 0 lets the system pick a free one; getPort() tells which.
  DebugInterface server("127.0.0.1", 0);
  server.poll();
  ASSERT_NE(server.getPort(), 0);
  net::TCPSocket client(net::Addr(0, 0u), net::Addr(server.getPort(), "127.0.0.1"));
  // One deadline for both loops below, so a lost connection or reply fails the test instead of
  // hanging it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while(server.getClientCount() == 0 && std::chrono::steady_clock::now() < deadline)
  {
    server.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(server.getClientCount(), 1u);
  const std::string commands = "get module:GroundContactDetector:avg\nget module:GroundContactDetector:contact\n";
  ASSERT_EQ(client.send(commands.data(), commands.size(), MSG_NOSIGNAL), static_cast<int>(commands.size()));

  std::string replies;
  // Two values were asked for and each reply is one line, so two newlines mean that both have
  // arrived.
  while(std::count(replies.begin(), replies.end(), '\n') < 2 && std::chrono::steady_clock::now() < deadline)
  {
    server.poll(); // takes the commands, then sends what the cycle published
    run();
    server.poll();
    char chunk[4096];
    // Takes everything that is waiting. A reply may arrive in pieces, so the pieces are collected
    // in one string.
    while(client.canRead(false))
    {
      const int n = client.receive(chunk, sizeof(chunk), 0, net::Socket::SINGLE_ATTEMPT);
      if(n <= 0)
        break;
      replies.append(chunk, static_cast<std::size_t>(n));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The name must stand at the start of a line, and the number is followed by a space before the
  // newline.
  EXPECT_TRUE(std::regex_search(replies, std::regex("(^|\n)set module:GroundContactDetector:avg [0-9]+\\.[0-9]+ \n")))
    << replies;
  EXPECT_TRUE(std::regex_search(replies, std::regex("(^|\n)set module:GroundContactDetector:contact [0-9]+\\.[0-9]+ \n")))
    << replies;
}
