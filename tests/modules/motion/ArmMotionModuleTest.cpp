// IKArmMotion through the real controller: which motion plays when, the
// motion files being read at every start, unknown names and the debug value.

#include "support/SimulatedBody.h"
#include "StandKickHarness.h"
#include "framework/DebugRegistry.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "modules/motion/IKArmMotion.h"
#include "modules/motion/representations/ArmMotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Three keyframes of the left arm; the first duration is not used.
const std::string testMotion = "[leftArm]\n"
                               "left 20 110 -215  0 0 0   0 0  1 100\n"
                               "left 150 110 -80  0 0 0   0 0  1 500\n"
                               "left 40 230 -110  0 0 0   0 0  1 500\n";

class ArmMotionModuleTest : public ::testing::Test
{
protected:
  void start(bool withRequest = true)
  {
    harness = std::make_unique<ModuleHarness>(standKickModules("IKArmMotion ArmMotionOutput\n"));
    harness->setDefaults<FrameInfo, JointData>();
    if(withRequest)
      harness->set<ArmMotionRequest>();
    writeBodyConfiguration(*harness);
    harness->writeFile("motions/test.mot", testMotion);
    ASSERT_TRUE(harness->init());
  }

  /** One cycle at the given time (ms); returns what it printed. */
  std::string cycle(int timeMs)
  {
    harness->fed<FrameInfo>().timeMs = timeMs;
    return ModuleHarness::captureOutput([this] { harness->runCycles(1); });
  }

  const ArmMotionOutput& output() const { return *harness->get<ArmMotionOutput>(); }

  /** The left arm's joints a player of the test motion writes at `elapsed` ms after its start. */
  JointValues expectedLeftArm(int elapsed, const std::string& motion = testMotion)
  {
    IKArmMotion::MotionTable table;
    harness->writeFile("motions/expected.mot", motion);
    IKArmMotion::loadFile(harness->workDir() + "/motions/expected.mot", "expected", table);
    std::remove((harness->workDir() + "/motions/expected.mot").c_str());
    ArmMotionPlayer player(table["expected"].leftArmFrames);
    JointValues joints;
    for(JointValue& joint : joints.values)
      joint = JointValue{1000.f, 0.f, 0.f, 0, 0};
    const RobotDimensions dimensions = simulatedDimensions();
    const JointCalibration calibration = simulatedCalibration();
    player.step(0, joints, dimensions, calibration);
    if(elapsed > 0)
      player.step(elapsed, joints, dimensions, calibration);
    return joints;
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(ArmMotionModuleTest, ANamedMotionPlaysToItsEndAndRepeatsWhileRequested)
{
  start();
  EXPECT_EQ(cycle(0), "");
  EXPECT_FALSE(output().active);
  EXPECT_EQ(harness->module<IKArmMotion>()->motions().count("test"), 1u) << "loaded at init";

  harness->fed<ArmMotionRequest>().motion = "test";
  cycle(10000);
  ASSERT_TRUE(output().active);
  JointValues expected = expectedLeftArm(0);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    EXPECT_FLOAT_EQ(output().joints[i].angle, expected[i].angle) << i;
    EXPECT_FLOAT_EQ(output().joints[i].hardness, expected[i].hardness) << i;
  }
  EXPECT_FLOAT_EQ(output().joints[6].angle, 1000.f) << "the right arm is not commanded";
  EXPECT_FLOAT_EQ(output().joints[0].angle, 1000.f);

  // The file changes while the motion plays: this run is not affected.
  harness->writeFile("motions/test.mot", "[leftArm]\nleft 40 230 -110 0 0 0 0 0 1 100\nleft 40 230 -110 0 0 0 0 0 1 100\n");
  for(int t = 10020; t < 11000; t += 20)
    cycle(t);
  EXPECT_FLOAT_EQ(output().joints[2].angle, expectedLeftArm(980)[2].angle);
  cycle(11000); // the last keyframe is reached
  EXPECT_TRUE(output().active);
  EXPECT_FLOAT_EQ(output().joints[3].angle, expectedLeftArm(1000)[3].angle);

  // Still requested: it starts again with the file as it is now.
  cycle(11020);
  EXPECT_TRUE(output().active);
  EXPECT_FLOAT_EQ(output().joints[2].angle, expectedLeftArm(1000)[2].angle) << "new first keyframe = old last";
  EXPECT_FLOAT_EQ(output().joints[22].angle, 0.f);
}

TEST_F(ArmMotionModuleTest, AClearedRequestLetsTheMotionFinish)
{
  start();
  harness->fed<ArmMotionRequest>().motion = "test";
  cycle(0);
  harness->fed<ArmMotionRequest>().motion = "";
  for(int t = 20; t <= 1000; t += 20)
  {
    cycle(t);
    ASSERT_TRUE(output().active) << t;
  }
  cycle(1020);
  EXPECT_FALSE(output().active);
  // The joints of the last keyframe stay in the output.
  EXPECT_FLOAT_EQ(output().joints[4].angle, expectedLeftArm(1000)[4].angle);
}

TEST_F(ArmMotionModuleTest, AnUnknownNameIsReportedOnceAndNotSearchedForAgain)
{
  start();
  harness->fed<ArmMotionRequest>().motion = "nosuch";
  EXPECT_EQ(cycle(0), "IKArmMotion: no arm motion \"nosuch\" with two keyframes in ./motions/\n");
  EXPECT_FALSE(output().active);

  // The file appears, but the directory is not read again for the same name.
  harness->writeFile("motions/nosuch.mot", testMotion);
  for(int t = 20; t <= 200; t += 20)
  {
    EXPECT_EQ(cycle(t), "") << t;
    EXPECT_FALSE(output().active) << t;
  }

  // Another request in between: the name is new again and the file is found.
  harness->fed<ArmMotionRequest>().motion = "";
  cycle(220);
  harness->fed<ArmMotionRequest>().motion = "nosuch";
  EXPECT_EQ(cycle(240), "");
  EXPECT_TRUE(output().active);

  // A motion with fewer than two keyframes per list has nothing to play either.
  harness->writeFile("motions/single.mot",
                    "[leftArm]\nleft 20 110 -215 0 0 0 0 0 1 100\n[rightArm]\nright 20 -110 -215 0 0 0 0 0 1 100\n");
  harness->fed<ArmMotionRequest>().motion = "single";
  for(int t = 260; t <= 1300; t += 20)
    cycle(t); // lets "nosuch" finish
  EXPECT_FALSE(output().active);
}

TEST_F(ArmMotionModuleTest, TheDebugValueNamesTheMotion)
{
  start(false); // no request: only the debug value asks for a motion
  cycle(0);
  EXPECT_FALSE(output().active);

  DebugModifyEntry* entry = registerDebugModify("ArmMotion");
  {
    DebugLock lock;
    entry->setValue = "test";
    entry->setMode = 2;
  }
  ++entry->watchCount;
  const int accessesBefore = entry->accessCount.load();
  cycle(20);
  EXPECT_TRUE(output().active);
  // The watched value is marked new, so that the debug server sends it.
  EXPECT_GT(entry->accessCount.load(), accessesBefore);
  {
    DebugLock lock;
    EXPECT_NE(entry->value.find("test"), std::string::npos) << entry->value;
    entry->setMode = 0;
    entry->setValue.clear();
  }
  --entry->watchCount;
}
