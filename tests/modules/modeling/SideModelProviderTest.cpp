#include <gtest/gtest.h>

#include <string>

#include "ModelingTestInputs.h"
#include "framework/DebugRegistry.h"
#include "framework/SharedFlags.h"
#include "framework/StopFlag.h"
#include "modules/modeling/SideModelProvider.h"
#include "support/ModuleHarness.h"

using modelingtest::inputs;
using testsupport::ModuleHarness;

namespace
{
// The pose provider comes first, so the side model sees this cycle's pose.
const std::string sideConfig = modelingtest::processConfig({
  "ModelingTestInputs RobotPose",
  "ModelingTestInputs FieldDimensions",
  "ModelingTestInputs Gamestate",
  "ModelingTestInputs PlayerInfo",
  "ModelingTestInputs FrameInfo",
  "SideModelProvider SideModel",
});

class SideModelProviderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    inputs() = modelingtest::Inputs();
  }

  static void placeAt(double x) { inputs().robotPose = Pose2D(0.0, x, 1.0); }

  static int sideAfterCycle(ModuleHarness& harness)
  {
    harness.runCycles(1);
    return harness.get<SideModel>()->sideInt;
  }
};
} // namespace

TEST_F(SideModelProviderTest, BeforeKickOffTheLocationIsKnownWithoutVotes)
{
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  for(int playMode : {beforeKickOff, noPlayMode})
  {
    SCOPED_TRACE(playMode);
    inputs().playMode = playMode;
    placeAt(-5.0);
    harness.runCycles(3);
    EXPECT_EQ(harness.get<SideModel>()->sideInt, 0);
    EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
    EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
    // Within the centre band (0.8 * 2 m) the side is undecided even then.
    placeAt(1.5);
    EXPECT_EQ(sideAfterCycle(harness), 2);
    EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
  }
}

TEST_F(SideModelProviderTest, VotesDecideTheSideAfterCrossingIntoTheOpponentHalf)
{
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  harness.controller().getSharedState().access<SharedFlags>()->side = -1; // shows the first write
  // The robot can watch both values as a developer tool would.
  DebugModifyEntry* sumEntry = registerDebugModify("module:SideModelProvider:ringBufferSum");
  DebugModifyEntry* sideEntry = registerDebugModify("module:SideModelProvider:stillInOwnSide");
  ++sumEntry->watchCount;
  ++sideEntry->watchCount;
  {
    // The values are outputs: a client's set must not show up as the sum.
    DebugLock lock;
    sumEntry->setValue = "33";
    sumEntry->setMode = 2;
  }
  const int accessesBefore = sumEntry->accessCount.load();

  // A full ring of own-half votes.
  placeAt(-3.0);
  for(int cycle = 1; cycle <= 60; ++cycle)
  {
    ASSERT_EQ(sideAfterCycle(harness), 0);
    EXPECT_FALSE(harness.get<SideModel>()->knownLocation);
  }
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);

  // Each cycle in the opponent half replaces the oldest own-half vote.
  placeAt(3.0);
  for(int k = 1; k <= 60; ++k)
  {
    const int side = sideAfterCycle(harness);
    const int expectedSum = k < 47 ? k : 47;
    const int expectedSide = k <= 9 ? 0 : k <= 37 ? 2 : 1;
    ASSERT_EQ(harness.module<SideModelProvider>()->voteSum(), expectedSum) << "cycle " << k;
    ASSERT_EQ(side, expectedSide) << "cycle " << k;
    EXPECT_EQ(harness.controller().getSharedState().access<SharedFlags>()->side, expectedSide);
    DebugLock lock;
    EXPECT_EQ(sumEntry->value, std::to_string(expectedSum) + " ");
    EXPECT_EQ(sideEntry->value, std::to_string(expectedSide) + " ");
  }
  // One new value per cycle for the debug server to send.
  EXPECT_EQ(sumEntry->accessCount.load() - accessesBefore, 120);
  sumEntry->setMode = 0;
  --sumEntry->watchCount;
  --sideEntry->watchCount;
}

TEST_F(SideModelProviderTest, FromKickOffTheSumCountsTheCyclesInTheOpponentHalf)
{
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  placeAt(3.0);
  inputs().playMode = beforeKickOff;
  harness.runCycles(5);
  EXPECT_EQ(harness.get<SideModel>()->sideInt, 0);
  inputs().playMode = playOn;
  for(int k = 1; k <= 40; ++k)
  {
    const int side = sideAfterCycle(harness);
    ASSERT_EQ(harness.module<SideModelProvider>()->voteSum(), k);
    ASSERT_EQ(side, k <= 9 ? 0 : k <= 37 ? 2 : 1) << "cycle " << k;
  }
}

TEST_F(SideModelProviderTest, CentreLineAndCentreBand)
{
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  // Within half a line width of the centre line both halves get a vote.
  placeAt(0.01);
  EXPECT_EQ(sideAfterCycle(harness), 2);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 1);
  harness.runCycles(29);
  // 60 alternating votes 0, 1, ...: the ring keeps the last 47, 24 of them ones.
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 24);

  // In the band around the centre the side stays undecided whatever the votes.
  placeAt(-1.5);
  for(int cycle = 0; cycle < 60; ++cycle)
    ASSERT_EQ(sideAfterCycle(harness), 2);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
}

TEST_F(SideModelProviderTest, PenalizedRobotForgetsItsVotes)
{
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  placeAt(5.0);
  harness.runCycles(40);
  EXPECT_EQ(harness.get<SideModel>()->sideInt, 1);
  inputs().penalized = true;
  EXPECT_EQ(sideAfterCycle(harness), 0);
  EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
  inputs().penalized = false;
  EXPECT_EQ(sideAfterCycle(harness), 0);
  EXPECT_FALSE(harness.get<SideModel>()->knownLocation);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 1);
}

TEST_F(SideModelProviderTest, ThresholdAndBandFromTheConfiguration)
{
  struct Case
  {
    const char* file;
    double x;
    int cycles;
    int side;
  };
  for(const Case& c : {Case{"sideSelectionThreshold=0\n", -5.0, 60, 2}, Case{"sideSelectionThreshold=0\n", 5.0, 60, 2},
                       // Above half the ring the tests overlap and the own half wins until S reaches T.
                       Case{"sideSelectionThreshold=30\n", 5.0, 29, 0}, Case{"sideSelectionThreshold=30\n", 5.0, 30, 1},
                       Case{"sideSelectionThreshold=3\n", 5.0, 3, 2}, Case{"sideSelectionThreshold=3\n", 5.0, 45, 1},
                       Case{"ambiguousX=6\n", 5.0, 60, 2}, Case{"ambiguousX=0\n", 0.5, 60, 1}})
  {
    SCOPED_TRACE(std::string(c.file) + " x=" + std::to_string(c.x) + " cycles=" + std::to_string(c.cycles));
    ModuleHarness harness(sideConfig);
    harness.writeFile("config/SideModelProvider.cfg", c.file);
    ASSERT_TRUE(harness.init());
    placeAt(c.x);
    harness.runCycles(c.cycles);
    EXPECT_EQ(harness.get<SideModel>()->sideInt, c.side);
  }
  // The defaults are written back, ambiguousX from the field's centre circle.
  ModuleHarness harness(sideConfig);
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  harness.stop();
  EXPECT_EQ(harness.readFile("config/SideModelProvider.cfg"), "ambiguousX=1.6\nsideSelectionThreshold=10\n");
}

TEST_F(SideModelProviderTest, WithoutRobotPoseTheRunEndsWithAClearMessage)
{
  ModuleHarness harness(modelingtest::processConfig({
    "ModelingTestInputs FieldDimensions",
    "ModelingTestInputs Gamestate",
    "ModelingTestInputs PlayerInfo",
    "ModelingTestInputs FrameInfo",
    "SideModelProvider SideModel",
  }));
  ASSERT_TRUE(harness.init());
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("SideModelProvider requires RobotPose\n"), std::string::npos) << output;
  EXPECT_TRUE(stopRequested.load());
  stopRequested = false;
}
