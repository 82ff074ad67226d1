// ArmContactProvider: contact from the mean shoulder pitch error, its hold and pause.

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/body/ArmContactProvider.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
struct ArmInput
{
  JointValues request;
  JointValues measured;
  int timeMs = 1000;
};

ArmInput& armInput()
{
  static ArmInput input;
  return input;
}
} // namespace

MODULE(ArmContactTestInputs)
  PROVIDES(JointRequest)
  PROVIDES(JointData)
  PROVIDES(FrameInfo)
END_MODULE

class ArmContactTestInputs : public ArmContactTestInputsBase
{
public:
  void update(JointRequest& request) override { request.joints = armInput().request; }
  void update(JointData& data) override { data.joints = armInput().measured; }
  void update(FrameInfo& frameInfo) override { frameInfo.timeMs = armInput().timeMs; }
};

MAKE_MODULE(ArmContactTestInputs)

namespace
{
class ArmContactProviderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    armInput() = ArmInput();
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>("[main]\nArmContactTestInputs JointRequest\n"
                                              "ArmContactTestInputs JointData\nArmContactTestInputs FrameInfo\n"
                                              "ArmContactProvider ArmContact\n");
    ASSERT_TRUE(harness->init());
  }

  void TearDown() override { registerDebugModify("config:ArmContactProvider:threshold")->setMode = 0; }

  // One cycle at the current time, then 20 ms later.
  const ArmContact& run()
  {
    harness->runCycles(1);
    armInput().timeMs += 20;
    return *harness->get<ArmContact>();
  }

  // The direction of one arm in every cycle up to `endMs`, as runs of equal
  // values: (first frame time of the run, direction).
  std::vector<std::pair<int, int>> record(int endMs, bool right)
  {
    std::vector<std::pair<int, int>> runs;
    while(armInput().timeMs <= endMs)
    {
      const int time = armInput().timeMs;
      const ArmContact& contact = run();
      const int direction = right ? contact.directionRight : contact.directionLeft;
      if(runs.empty() || runs.back().second != direction)
        runs.emplace_back(time, direction);
    }
    return runs;
  }

  std::unique_ptr<ModuleHarness> harness;
};

using Runs = std::vector<std::pair<int, int>>;
} // namespace

TEST_F(ArmContactProviderTest, ContactIsHeldThenPausedThenDetectedAgain)
{
  struct Case
  {
    int joint;
    float difference; // requested minus measured, rad
    bool right;
    int direction;
  };
  const Case cases[] = {{6, 0.05f, true, 1}, {2, -0.05f, false, 2}, {6, -0.05f, true, 2}, {2, 0.05f, false, 1}};
  for(const Case& c : cases)
  {
    SetUp();
    armInput().request[c.joint].angle = 0.5f + c.difference;
    armInput().measured[c.joint].angle = 0.5f;
    // Detected in the first update; held while now - 1000 <= 3000; paused
    // from 4020 while now - 4020 <= 2000; detected again at 6040.
    EXPECT_EQ(record(7000, c.right), (Runs{{1000, c.direction}, {4020, 0}, {6040, c.direction}}))
      << "joint " << c.joint << " difference " << c.difference;
    const ArmContact& contact = *harness->get<ArmContact>();
    EXPECT_EQ(c.right ? contact.directionLeft : contact.directionRight, 0); // the other arm is free
  }
}

TEST_F(ArmContactProviderTest, AMeanEqualToTheThresholdIsNoContact)
{
  armInput().request[6].angle = 0.03f; // the threshold 0.03 in single precision
  EXPECT_EQ(run().directionRight, 0);
  armInput().request[6].angle = 0.0301f;
  armInput().timeMs += 20;
  // The mean over both cycles exceeds the threshold now.
  EXPECT_EQ(run().directionRight, 1);
}

TEST_F(ArmContactProviderTest, AnUnpoweredArmPausesUntilPoweredForMoreThanTheTimeout)
{
  armInput().request[2].angle = 0.2f;
  armInput().request[2].hardness = 0.f;
  EXPECT_EQ(record(5000, false), (Runs{{1000, 0}}));
  armInput().request[2].hardness = 1.f;
  // Last pause stamp 5000 (set while the hardness was 0); powered from 5020.
  EXPECT_EQ(record(7100, false), (Runs{{5020, 0}, {7020, 1}}));
}

TEST_F(ArmContactProviderTest, TheMeanCoversTheNewestFiftyCycles)
{
  armInput().request[6].angle = -0.02f; // within the threshold
  for(int i = 0; i < 50; ++i)
    ASSERT_EQ(run().directionRight, 0);
  armInput().request[6].angle = 0.1f;
  // With each new 0.1 replacing an old -0.02 the mean first exceeds 0.03 after
  // 21 cycles ((0.1 * 21 - 0.02 * 29) / 50 = 0.0304).
  for(int k = 1; k <= 20; ++k)
    ASSERT_EQ(run().directionRight, 0) << k;
  EXPECT_EQ(run().directionRight, 1);
}

TEST_F(ArmContactProviderTest, ConfigurationChangesActInTheNextUpdate)
{
  armInput().request[6].angle = 0.05f;
  {
    DebugLock lock;
    DebugModifyEntry* threshold = registerDebugModify("config:ArmContactProvider:threshold");
    threshold->setValue = "0.1";
    threshold->setMode = 2;
  }
  EXPECT_EQ(record(2000, true), (Runs{{1000, 0}}));
  {
    DebugLock lock;
    DebugModifyEntry* threshold = registerDebugModify("config:ArmContactProvider:threshold");
    threshold->setValue = "0.04";
    threshold->setMode = 1;
  }
  EXPECT_EQ(run().directionRight, 1);

  harness->stop();
  EXPECT_EQ(harness->readFile("config/ArmContactProvider.cfg"), "threshold=0.03\ntimeout=2000\nwait=3000\n");
}

TEST_F(ArmContactProviderTest, SerialisesBothDirections)
{
  ArmContact contact;
  contact.directionRight = 1;
  contact.directionLeft = 2;
  std::string text;
  {
    StringStream stream(text);
    OutStream out(stream, false);
    contact.serialize(nullptr, &out);
  }
  EXPECT_EQ(text, "[directionRight] 1 [directionLeft] 2 ");
}
