// The keyframe kick (module Kick2) on the simulated robot's body model.

#include "StandKickHarness.h"
#include "framework/DebugRegistry.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/FootPoseIK.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
constexpr int t0 = 10000; // ms
constexpr int cycleMs = 20;
constexpr int kickMs = 2960;

std::vector<std::string> lines(const std::string& text)
{
  std::vector<std::string> result;
  std::istringstream stream(text);
  for(std::string line; std::getline(stream, line);)
    result.push_back(line);
  return result;
}

class KeyframeKickTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    feedStandKickInputs(harness);
    setPosture(harness, crouch(30.));
    ASSERT_TRUE(harness.init());
    // The joint request is read as the previous cycle left it.
    ASSERT_EQ(cycle(t0 - cycleMs, MotionId::WALK), "");
  }

  void TearDown() override
  {
    for(const char* name : {"kickR", "kickL"})
      if(DebugRequest* request = findDebugRequest(name))
        request->mode = 0;
  }

  /** One cycle at `time` with the requested motion; returns what it printed. */
  std::string cycle(int time, int motion)
  {
    harness.fed<FrameInfo>().timeMs = time;
    harness.fed<MotionRequest>().motion = motion;
    return ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  }

  const Kick2Output& output() const { return *harness.get<Kick2Output>(); }

  /** The output's feet (ankles relative to the centre of mass) on the body model. */
  void outputFeet(Pose3D& left, Pose3D& right)
  {
    if(!model.root)
      model.setupLike(*harness.get<FKModel>());
    model.update(output().joints);
    FootPoseIK::getFootPoses(model, left, right);
  }

  static void switchOn(const char* name, int mode)
  {
    getDebugRequest(name); // registers it
    findDebugRequest(name)->mode = mode;
  }

  ModuleHarness harness{standKickModules("Kick2 Kick2Output\n")};
  RobotModel model;
};

TEST_F(KeyframeKickTest, OneRequestPlaysTheWholeKickFromACrouch)
{
  std::string printed = cycle(t0, MotionId::KICK_3);
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().finished);
  int finishedCycles = 0;
  Pose3D left, right;
  double furthestKick = -1.;
  for(int time = t0 + cycleMs; time <= t0 + kickMs + 5 * cycleMs; time += cycleMs)
  {
    printed += cycle(time, MotionId::WALK);
    if(time <= t0 + kickMs)
    {
      EXPECT_TRUE(output().active) << time - t0;
      outputFeet(left, right);
      furthestKick = std::max(furthestKick, right.translation.x - left.translation.x);
    }
    else
    {
      EXPECT_FALSE(output().active) << time - t0;
    }
    finishedCycles += output().finished ? 1 : 0;
    EXPECT_EQ(output().finished, time == t0 + kickMs) << time - t0;
  }
  EXPECT_EQ(finishedCycles, 1);
  EXPECT_GT(furthestKick, 0.05); // the right foot swings well ahead of the support foot

  const std::vector<std::string> out = lines(printed);
  ASSERT_EQ(out.size(), 149u);
  EXPECT_EQ(out[0], "state 0  progress 0.000000");
  EXPECT_EQ(out[1560 / cycleMs], "state 3  progress 1.200000");
  EXPECT_EQ(out[1580 / cycleMs], "state 4  progress 3.000000");
  EXPECT_EQ(out[1600 / cycleMs], "state 5  progress 0.133333");
  EXPECT_EQ(out.back(), "state 8  progress 1.000000");
  EXPECT_EQ(printed.find("not reachable"), std::string::npos);

  // Back where it started: the symmetric stance of the last keyframe.
  outputFeet(left, right);
  EXPECT_NEAR(left.translation.y, 0.05, 0.002);
  EXPECT_NEAR(right.translation.y, -0.05, 0.002);
  EXPECT_NEAR(left.translation.z, -0.22, 0.002);
}

TEST_F(KeyframeKickTest, TheFirstCycleStartsFromTheCommandedPosture)
{
  EXPECT_EQ(cycle(t0, MotionId::KICK_3), "state 0  progress 0.000000\n");
  const JointValues commanded = crouch(30.);
  for(int i = 10; i < 22; ++i)
  {
    EXPECT_NEAR(output().joints[i].angle, commanded[i].angle, 0.005) << i;
    EXPECT_EQ(output().joints[i].hardness, 1.f) << i;
  }
  for(int i = 0; i < 10; ++i)
  {
    EXPECT_EQ(output().joints[i].angle, commanded[i].angle) << i;
    EXPECT_EQ(output().joints[i].hardness, 0.3f) << i;
  }
}

TEST_F(KeyframeKickTest, AHeldRequestStartsTheKickAgainAfterItsEnd)
{
  for(int time = t0; time <= t0 + kickMs; time += cycleMs)
    cycle(time, MotionId::KICK_3);
  EXPECT_TRUE(output().finished);
  EXPECT_EQ(cycle(t0 + kickMs + cycleMs, MotionId::KICK_3), "state 0  progress 0.000000\n");
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().finished);
}

TEST_F(KeyframeKickTest, ALateCyclePassesOverTheKeyframesThatAreOverAndHoldsTheTarget)
{
  std::string printed;
  for(int time = t0; time <= t0 + 300; time += cycleMs)
    printed = cycle(time, MotionId::KICK_3);
  EXPECT_EQ(printed, "state 1  progress 0.200000\n");
  // 1.4 s pass without a message: keyframes 1 to 4 are over, keyframe 5
  // (the held swing) has run 140 ms of its 300.
  printed = cycle(t0 + 1700, MotionId::WALK);
  EXPECT_EQ(printed, "state 1  progress 3.000000\n");
  Pose3D left, right;
  outputFeet(left, right);
  // Keyframe 4's target: the right foot 5 cm ahead of the centre of mass,
  // both feet leaning about it by -0.12 rad.
  const Vector3<> target = RotationMatrix::fromRollPitchYaw(-0.12, 0, 0) * Vector3<>(0.05, -0.1, -0.18);
  EXPECT_NEAR(right.translation.x, target.x, 0.003);
  EXPECT_NEAR(right.translation.y, target.y, 0.003);
  EXPECT_NEAR(right.translation.z, target.z, 0.003);
  EXPECT_EQ(cycle(t0 + 1720, MotionId::WALK), "state 5  progress 0.533333\n");

  // A late message past the end finishes the kick with its final stance.
  printed = cycle(t0 + 5000, MotionId::WALK);
  EXPECT_EQ(printed, "state 5  progress 11.466667\n");
  EXPECT_TRUE(output().finished);
  EXPECT_TRUE(output().active);
  outputFeet(left, right);
  EXPECT_NEAR(right.translation.y, -0.05, 0.003);
}

TEST_F(KeyframeKickTest, KickTwoIsTheMirrorImageOfKickThree)
{
  std::vector<JointValues> kick3;
  for(int time = t0; time <= t0 + kickMs; time += 4 * cycleMs)
  {
    cycle(time, MotionId::KICK_3);
    kick3.push_back(output().joints);
  }
  cycle(t0 + kickMs + 10000, MotionId::WALK); // whatever is left of kick 3 ends
  ASSERT_FALSE(output().active);
  size_t n = 0;
  for(int time = t0 + 20000; time <= t0 + 20000 + kickMs; time += 4 * cycleMs, ++n)
  {
    cycle(time, MotionId::KICK_2);
    const JointValues& j = output().joints;
    const JointValues& m = kick3[n];
    for(int i = 0; i < 6; ++i)
    {
      const float sign = i == 1 || i == 5 ? -1.f : 1.f; // the roll joints turn about the same axis on both sides
      EXPECT_NEAR(j[10 + i].angle, sign * m[16 + i].angle, 1e-3) << "sample " << n << ", joint " << i;
      EXPECT_NEAR(j[16 + i].angle, sign * m[10 + i].angle, 1e-3) << "sample " << n << ", joint " << i;
    }
    EXPECT_NEAR(j[3].angle, -m[7].angle, 1e-5) << n;
  }
}

TEST_F(KeyframeKickTest, DebugRequestsStartKicksAndTheLeftOneWins)
{
  switchOn("kickR", 2);
  switchOn("kickL", 2);
  cycle(t0, MotionId::WALK);
  switchOn("kickR", 0);
  switchOn("kickL", 0);
  for(int time = t0 + cycleMs; time <= t0 + 1500; time += cycleMs)
    cycle(time, MotionId::WALK);
  Pose3D left, right;
  outputFeet(left, right);
  EXPECT_GT(left.translation.z, right.translation.z + 0.05); // the left foot is lifted: kick 2

  // "kickR" for a single cycle while idle plays kick 3 to its end.
  cycle(t0 + 10000, MotionId::WALK); // kick 2 ends late
  cycle(t0 + 10020, MotionId::WALK);
  ASSERT_FALSE(output().active);
  switchOn("kickR", 2);
  std::string printed = cycle(t0 + 20000, MotionId::WALK);
  switchOn("kickR", 0);
  for(int time = t0 + 20000 + cycleMs; time <= t0 + 20000 + kickMs; time += cycleMs)
  {
    printed += cycle(time, MotionId::WALK);
    if(time == t0 + 21500)
    {
      outputFeet(left, right);
      EXPECT_GT(right.translation.z, left.translation.z + 0.05);
    }
  }
  EXPECT_EQ(lines(printed).size(), 149u);
  EXPECT_TRUE(output().finished);
}

TEST_F(KeyframeKickTest, ARunningKickIgnoresOtherRequestsAndTheNextStartsAfterIt)
{
  for(int time = t0; time < t0 + 1000; time += cycleMs)
    cycle(time, MotionId::KICK_3);
  for(int time = t0 + 1000; time <= t0 + kickMs; time += cycleMs)
  {
    cycle(time, MotionId::KICK_2);
    if(time == t0 + 1500)
    {
      Pose3D left, right;
      outputFeet(left, right);
      EXPECT_GT(right.translation.z, left.translation.z + 0.05); // still kick 3
    }
  }
  EXPECT_TRUE(output().finished);
  EXPECT_EQ(cycle(t0 + kickMs + cycleMs, MotionId::KICK_2), "state 0  progress 0.000000\n");
}

TEST_F(KeyframeKickTest, ARequestWithoutAKickLeavesTheOutputInactiveAndUnchanged)
{
  for(int time = t0; time <= t0 + kickMs; time += cycleMs)
    cycle(time, time == t0 ? MotionId::KICK_3 : MotionId::WALK);
  const JointValues last = output().joints;
  for(int motion : {int(MotionId::WALK), int(MotionId::KICK_4), int(MotionId::STAND), 99})
  {
    EXPECT_EQ(cycle(t0 + kickMs + 100, motion), "");
    EXPECT_FALSE(output().active);
    EXPECT_FALSE(output().finished);
    for(int i = 0; i < JointValues::numOfEntries; ++i)
      EXPECT_EQ(output().joints[i].angle, last[i].angle) << motion << ", " << i;
  }
}

TEST_F(KeyframeKickTest, UnreachableFeetStopTheKickWithTheLastGoodJoints)
{
  // Straight legs: the ankles are out of the chain's reach from the start.
  setPosture(harness, JointValues());
  cycle(t0 - cycleMs, MotionId::WALK);
  EXPECT_EQ(cycle(t0, MotionId::KICK_3),
            "state 0  progress 0.000000\nIK: feet poses not reachable!\nFeet poses not reachable!\n");
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().finished);
  for(int i = 0; i < 22; ++i)
  {
    EXPECT_EQ(output().joints[i].angle, 0.f) << i; // the commanded posture, not the chain's angles
    EXPECT_EQ(output().joints[i].hardness, 0.f) << i;
  }
  // Stopped: a request that still names the kick starts it again.
  EXPECT_EQ(cycle(t0 + cycleMs, MotionId::WALK), "");
  EXPECT_FALSE(output().active);

  // From a crouch the kick runs.
  setPosture(harness, crouch(30.));
  cycle(t0 + 980, MotionId::WALK);
  EXPECT_EQ(cycle(t0 + 1000, MotionId::KICK_3), "state 0  progress 0.000000\n");
  EXPECT_EQ(output().joints[13].hardness, 1.f);
}
} // namespace
