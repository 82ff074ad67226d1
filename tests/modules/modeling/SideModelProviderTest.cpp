#include <gtest/gtest.h>

#include <string>

#include "ModelingInputs.h"
#include "framework/DebugRegistry.h"
#include "framework/SharedFlags.h"
#include "framework/StopFlag.h"
#include "modules/modeling/SideModelProvider.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
// The side model with its inputs fed: player 3, play on, time 0; with the
// robot's pose (fed first, so the side model sees this cycle's pose) or without.
class SideHarness : public ModuleHarness
{
public:
  explicit SideHarness(bool withPose = true) : ModuleHarness(testsupport::mainProcessConfig({"SideModelProvider SideModel"}))
  {
    if(withPose)
      set<RobotPose>().confidence = 1.0;
    modelingtest::fillSimulatorField(set<FieldDimensions>());
    set<Gamestate>().playmodeInt = playOn;
    modelingtest::feedPlayer(*this, 3);
    set<FrameInfo>();
    modelingtest::setTime(*this, 0.0);
  }

  void placeAt(double x) { fed<RobotPose>().pose = Pose2D(0.0, x, 1.0); }
  void setPlayMode(int playMode) { fed<Gamestate>().playmodeInt = playMode; }
  void setPenalized(bool penalized) { fed<PlayerInfo>().penalized = penalized; }
};

class SideModelProviderTest : public ::testing::Test
{
protected:

  static int sideAfterCycle(ModuleHarness& harness)
  {
    harness.runCycles(1);
    return harness.get<SideModel>()->sideInt;
  }
};
} // namespace

TEST_F(SideModelProviderTest, BeforeKickOffTheLocationIsKnownWithoutVotes)
{
  SideHarness harness;
  ASSERT_TRUE(harness.init());
  for(int playMode : {beforeKickOff, noPlayMode})
  {
    SCOPED_TRACE(playMode);
    harness.setPlayMode(playMode);
    harness.placeAt(-5.0);
    harness.runCycles(3);
    EXPECT_EQ(harness.get<SideModel>()->sideInt, 0);
    EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
    EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
    // Within the centre band (0.8 * 2 m) the side is undecided even then.
    harness.placeAt(1.5);
    EXPECT_EQ(sideAfterCycle(harness), 2);
    EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
  }
}

TEST_F(SideModelProviderTest, VotesDecideTheSideAfterCrossingIntoTheOpponentHalf)
{
  SideHarness harness;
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
  harness.placeAt(-3.0);
  for(int cycle = 1; cycle <= 60; ++cycle)
  {
    ASSERT_EQ(sideAfterCycle(harness), 0);
    EXPECT_FALSE(harness.get<SideModel>()->knownLocation);
  }
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);

  // Each cycle in the opponent half replaces the oldest own-half vote.
  harness.placeAt(3.0);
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
  SideHarness harness;
  ASSERT_TRUE(harness.init());
  harness.placeAt(3.0);
  harness.setPlayMode(beforeKickOff);
  harness.runCycles(5);
  EXPECT_EQ(harness.get<SideModel>()->sideInt, 0);
  harness.setPlayMode(playOn);
  for(int k = 1; k <= 40; ++k)
  {
    const int side = sideAfterCycle(harness);
    ASSERT_EQ(harness.module<SideModelProvider>()->voteSum(), k);
    ASSERT_EQ(side, k <= 9 ? 0 : k <= 37 ? 2 : 1) << "cycle " << k;
  }
}

TEST_F(SideModelProviderTest, CentreLineAndCentreBand)
{
  SideHarness harness;
  ASSERT_TRUE(harness.init());
  // Within half a line width of the centre line both halves get a vote.
  harness.placeAt(0.01);
  EXPECT_EQ(sideAfterCycle(harness), 2);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 1);
  harness.runCycles(29);
  // 60 alternating votes 0, 1, ...: the ring keeps the last 47, 24 of them ones.
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 24);

  // In the band around the centre the side stays undecided whatever the votes.
  harness.placeAt(-1.5);
  for(int cycle = 0; cycle < 60; ++cycle)
    ASSERT_EQ(sideAfterCycle(harness), 2);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
}

TEST_F(SideModelProviderTest, PenalizedRobotForgetsItsVotes)
{
  SideHarness harness;
  ASSERT_TRUE(harness.init());
  harness.placeAt(5.0);
  harness.runCycles(40);
  EXPECT_EQ(harness.get<SideModel>()->sideInt, 1);
  harness.setPenalized(true);
  EXPECT_EQ(sideAfterCycle(harness), 0);
  EXPECT_TRUE(harness.get<SideModel>()->knownLocation);
  EXPECT_EQ(harness.module<SideModelProvider>()->voteSum(), 0);
  harness.setPenalized(false);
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
    SideHarness harness;
    harness.writeFile("config/SideModelProvider.cfg", c.file);
    ASSERT_TRUE(harness.init());
    harness.placeAt(c.x);
    harness.runCycles(c.cycles);
    EXPECT_EQ(harness.get<SideModel>()->sideInt, c.side);
  }
  // The defaults are written back, ambiguousX from the field's centre circle.
  SideHarness harness;
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  harness.stop();
  EXPECT_EQ(harness.readFile("config/SideModelProvider.cfg"), "ambiguousX=1.6\nsideSelectionThreshold=10\n");
}

TEST_F(SideModelProviderTest, WithoutRobotPoseTheRunEndsWithAClearMessage)
{
  SideHarness harness(false);
  ASSERT_TRUE(harness.init());
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("SideModelProvider requires RobotPose\n"), std::string::npos) << output;
  EXPECT_TRUE(stopRequested.load());
  stopRequested = false;
}
