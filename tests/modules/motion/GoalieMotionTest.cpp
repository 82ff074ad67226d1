// The goalie motion through the real controller, with the body model and the
// leg inverse kinematics: start from the last command, key frames over time,
// the hold while requested, the release, and what goes wrong.

#include "support/SimulatedBody.h"
#include "StandKickHarness.h"
#include "framework/DebugRegistry.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/GoalieMotion.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/tools/representations/JoystickData.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testsupport::ModuleHarness;
using testsupport::shippedFile;

namespace
{
constexpr double degrees = 3.14159265358979323846 / 180.0;

/** The shipped body dimensions with values replaced. */
std::string dimensionsWith(const std::map<std::string, std::string>& values)
{
  std::string dimensions = shippedFile("config/RobotDimensions.cfg");
  for(const auto& value : values)
  {
    const std::size_t at = dimensions.find(value.first + "=");
    const std::size_t end = dimensions.find('\n', at);
    if(at != std::string::npos && end != std::string::npos)
      dimensions.replace(at, end - at, value.first + "=" + value.second);
  }
  return dimensions;
}

// The leg inverse kinematics places the feet from the centre of mass of the
// measured posture first; the fixture measures a fixed crouch, from which the
// crouched key frames of the simulated body are not all within reach. With
// legs 30 mm longer they are, so the timing of the whole motion can be
// followed.
std::string longLegs()
{
  return dimensionsWith({{"upperLegLength", "140"}, {"lowerLegLength", "110"}});
}

class GoalieMotionTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A crouch with the arms down, as the last command and as measured.
    command[2].angle = command[6].angle = static_cast<float>(-90 * degrees);
    command[12].angle = command[18].angle = static_cast<float>(30 * degrees);
    command[13].angle = command[19].angle = static_cast<float>(-60 * degrees);
    command[14].angle = command[20].angle = static_cast<float>(30 * degrees);
    for(JointValue& joint : command.values)
      joint.hardness = 0.8f;
    measured = command;
  }

  void TearDown() override
  {
    if(DebugRequest* request = findDebugRequest("goalieLF"))
      request->mode = 0;
  }

  void start(const std::string& dimensions = shippedFile("config/RobotDimensions.cfg"), bool withJointRequest = true)
  {
    harness = std::make_unique<ModuleHarness>(standKickModules("GoalieMotion GoalieMotionOutput\n"));
    harness->setDefaults<FrameInfo, JoystickData, TorsoAngles, MotionSelection>();
    harness->set<JointData>().joints = measured;
    // The torso 30 cm above the ground, upright; the ball ahead to the left.
    harness->set<TorsoPose>().translation = Vector3<>(0.0, 0.0, 0.3);
    harness->set<BallPos>().relativePos = Vector2<>(1.0, 1.0);
    harness->set<MotionRequest>().motion = MotionId::DEAD;
    // The last cycle's command; a provider in the process, so the goalie motion sees it.
    if(withJointRequest)
      harness->set<JointRequest>().joints = command;
    harness->writeFile("config/RobotDimensions.cfg", dimensions);
    harness->writeFile("config/JointCalibration.cfg", shippedFile("config/JointCalibration.cfg"));
    ASSERT_TRUE(harness->init());
    now = 20000;
  }

  /** One cycle at the current time, then 20 ms on; returns what it printed. */
  std::string cycle()
  {
    harness->fed<FrameInfo>().timeMs = now;
    now += 20;
    return ModuleHarness::captureOutput([this] { harness->runCycles(1); });
  }

  /** Cycles until the printed line contains `text`; the number of cycles, or -1. */
  int cyclesUntil(const std::string& text, int limit = 400)
  {
    for(int i = 1; i <= limit; ++i)
      if((printed = cycle()).find(text) != std::string::npos)
        return i;
    return -1;
  }

  const GoalieMotionOutput& output() const { return *harness->get<GoalieMotionOutput>(); }

  JointValues measured;
  JointValues command; // the last cycle's
  std::unique_ptr<ModuleHarness> harness;
  int now = 0;
  std::string printed; // by the last cycle of cyclesUntil
};
} // namespace

TEST_F(GoalieMotionTest, TheFirstCycleHoldsTheLastCommandedPosture)
{
  // The last command differs from the measured crouch in the head and the right knee.
  command[0].angle = 0.2f;
  command[19].angle = static_cast<float>(-70 * degrees);
  for(bool withJointRequest : {true, false})
  {
    harness.reset();
    start(shippedFile("config/RobotDimensions.cfg"), withJointRequest);
    harness->fed<MotionRequest>().motion = MotionId::DEAD;
    EXPECT_EQ(cycle(), "");
    EXPECT_FALSE(output().active);

    harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
    EXPECT_EQ(cycle(), "state 0  progress 0.000000\n");
    ASSERT_TRUE(output().active);
    EXPECT_FALSE(output().finished);
    // Head and arms as commanded; the legs from the feet of the commanded
    // posture. Without a joint request in the process, the measured posture.
    const JointValues& start = withJointRequest ? command : harness->fed<JointData>().joints;
    for(int i = 0; i < 10; ++i)
    {
      EXPECT_FLOAT_EQ(output().joints[i].angle, start[i].angle) << i;
      EXPECT_FLOAT_EQ(output().joints[i].hardness, 0.3f) << i;
    }
    for(int i = 10; i < 22; ++i)
    {
      EXPECT_NEAR(output().joints[i].angle, start[i].angle, 0.01) << i;
      EXPECT_FLOAT_EQ(output().joints[i].hardness, 1.f) << i;
    }
  }
}

TEST_F(GoalieMotionTest, HeldWhileRequestedThenPlayedToTheEnd)
{
  start(longLegs());
  harness->fed<JoystickData>().axes[3] = 0.5;
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  EXPECT_EQ(cycle(), "state 0  progress 0.000000\n");
  // Key frames 0..3 take 500 + 500 + 100 + 100 ms: from 1200 ms on the pose is held 1 % short of key frame 3.
  for(int t = 20; t < 1200; t += 20)
    EXPECT_EQ(cycle().find("state 3  progress 0.99"), std::string::npos) << t;
  for(int t = 1200; t < 2400; t += 20)
    ASSERT_EQ(cycle(), "state 3  progress 0.990000\n") << t;
  const JointValues& held = output().joints;
  EXPECT_TRUE(output().active);
  EXPECT_FLOAT_EQ(held[13].hardness, 0.f) << "left knee";
  EXPECT_FLOAT_EQ(held[19].hardness, 1.f) << "right knee";
  for(int i : {10, 11, 12, 14, 15, 16, 17, 18, 20, 21})
    EXPECT_FLOAT_EQ(held[i].hardness, 1.f) << i;
  for(int i = 0; i < 10; ++i)
    EXPECT_FLOAT_EQ(held[i].hardness, 0.3f) << i;

  // The head looks at the ball (1, 1) on the ground from 30 cm above it.
  EXPECT_NEAR(held[0].angle, std::atan2(1.0, 1.0), 1e-6);
  EXPECT_NEAR(held[1].angle, std::atan2(-0.3, 1.0), 1e-6);
  // The left hand reaches towards (0.1, 0.45, 0.13) above the ground, i.e.
  // (0.1, 0.45, -0.17) in the torso; the body model shows where it went.
  harness->fed<JointData>().joints = held;
  harness->runCycles(1);
  const FKModel& model = *harness->get<FKModel>();
  const Vector3<> shoulder = model.jointPoses[2].translation;
  const Vector3<> hand = model.jointPoses[5].translation + model.bodyPartPoses[6].rotation * Vector3<>(0.105, 0.0, 0.0);
  const Vector3<> reached = (hand - shoulder).normalize();
  const Vector3<> wanted = (Vector3<>(0.1, 0.45, -0.17) - shoulder).normalize();
  EXPECT_GT(reached * wanted, std::cos(5 * degrees)) << "hand direction (" << reached.x << ", " << reached.y << ", "
                                                    << reached.z << ")";
  for(int i = 2; i < 6; ++i)
  {
    EXPECT_GE(held[i].angle, simulatedMinDegrees[i] * degrees - 0.01) << i;
    EXPECT_LE(held[i].angle, simulatedMaxDegrees[i] * degrees + 0.01) << i;
  }

  // Another request: key frames 4..6 play (50 ms each), then finished for
  // one cycle. The hold kept the key frame's start at now - (int)(100 * 0.99)
  // = now - 98 ms (0.99 is a little less in binary), so key frame 3 ends
  // 18 ms into the release cycle; each overrun is carried into the next key
  // frame (rounded down to whole ms), and key frame 6 ends 7 ms into the
  // cycle 140 ms later.
  harness->fed<MotionRequest>().motion = MotionId::DEAD;
  const int cycles = cyclesUntil("state 6  progress 1.");
  EXPECT_EQ(cycles, 140 / 20 + 1);
  EXPECT_EQ(printed, "state 6  progress 1.140000\n");
  EXPECT_TRUE(output().active);
  EXPECT_TRUE(output().finished);
  EXPECT_FLOAT_EQ(output().joints[13].hardness, 1.f);
  const JointValues last = output().joints;

  EXPECT_EQ(cycle(), "");
  EXPECT_FALSE(output().active);
  EXPECT_FALSE(output().finished);
  for(int i = 0; i < 22; ++i)
    EXPECT_FLOAT_EQ(output().joints[i].angle, last[i].angle) << "kept when inactive, " << i;
}

TEST_F(GoalieMotionTest, AReleaseBeforeTheHoldPlaysThrough)
{
  start(longLegs());
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  cycle();
  cycle();
  harness->fed<MotionRequest>().motion = MotionId::WALK;
  // 500 + 500 + 100 + 100 + 50 * 3 ms in all, no hold: the overruns of the
  // 50 ms key frames are carried, so the last one ends on a 20 ms cycle.
  const int cycles = cyclesUntil("state 6  progress 1.");
  EXPECT_EQ(cycles + 2, 1360 / 20 + 1);
  EXPECT_TRUE(output().finished);

  // Still requested after the end: it starts again in the next cycle.
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  EXPECT_EQ(cycle(), "state 0  progress 0.000000\n");
  EXPECT_FALSE(output().finished);
}

TEST_F(GoalieMotionTest, MotionsWithoutKeyFramesAndTheDebugRequest)
{
  start(longLegs());
  harness->fed<MotionRequest>().motion = MotionId::STAND;
  EXPECT_EQ(cycle(), "");
  EXPECT_FALSE(output().active);
  EXPECT_FALSE(output().finished);

  // "goalieLF" asks for the goalie motion whatever else is requested, and holds it.
  getDebugRequest("goalieLF");
  findDebugRequest("goalieLF")->mode = 2;
  EXPECT_EQ(cycle(), "state 0  progress 0.000000\n");
  EXPECT_TRUE(output().active);
  EXPECT_GT(cyclesUntil("state 3  progress 0.990000"), 0);
  EXPECT_EQ(cycle(), "state 3  progress 0.990000\n");
}

TEST_F(GoalieMotionTest, ALateCycleIsCarriedButNeverExtrapolated)
{
  // A regular run up to the end of key frame 1 (1000 ms).
  start(longLegs());
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  for(int t = 0; t <= 1000; t += 20)
    cycle();
  const JointValues endOfKeyFrame1 = output().joints;

  // 1700 ms late: key frame 0 is overrun by 1200 ms, more than all of key
  // frame 1; that cycle shows key frame 1's end, not a pose beyond it.
  harness.reset();
  start(longLegs());
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  cycle();
  now += 1680;
  EXPECT_EQ(cycle(), "state 0  progress 3.400000\n");
  for(int i = 0; i < 22; ++i)
    EXPECT_NEAR(output().joints[i].angle, endOfKeyFrame1[i].angle, 1e-5) << i;
  // The overrun was carried: the next cycle is already past key frame 1.
  EXPECT_EQ(cycle(), "state 1  progress 2.440000\n");
}

TEST_F(GoalieMotionTest, EveryPoseIsWithinTheSimulatedLegs)
{
  // The body follows the command, as the simulated robot's joints do within
  // a cycle or two. Released before the hold, and held for a while: every
  // cycle of the motion finds both feet within reach on the shipped body,
  // from the start to the finished cycle.
  for(const int holdCycles : {0, 100})
  {
    harness.reset();
    start();
    harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
    std::string all;
    const auto followed = [&] {
      all += cycle();
      harness->fed<JointData>().joints = output().joints;
      harness->fed<JointRequest>().joints = output().joints;
    };
    for(int i = 0; i < 50 + holdCycles; ++i)
      followed();
    harness->fed<MotionRequest>().motion = MotionId::STAND;
    int cycles = 0;
    for(; cycles < 300 && !output().finished; ++cycles)
      followed();
    EXPECT_TRUE(output().finished) << holdCycles;
    EXPECT_EQ(all.find("not reachable"), std::string::npos) << holdCycles;
    EXPECT_NE(all.find("state 6  progress 1."), std::string::npos) << holdCycles;
  }
}

TEST_F(GoalieMotionTest, UnreachableFeetKeepTheLastReachedPosture)
{
  // Legs 8 mm shorter than the simulated robot's put the left ankle out of
  // reach in key frame 1: the motion stops where the feet could last be
  // placed and starts again while still requested.
  start(dimensionsWith({{"lowerLegLength", "92"}}));
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  JointValues lastGood;
  std::string printed;
  int cycles = 0;
  for(; cycles < 100 && (printed = cycle()).find("Feet poses") == std::string::npos; ++cycles)
    lastGood = output().joints;
  EXPECT_GT(cycles, 25) << "key frame 0 is within reach";
  EXPECT_NE(printed.find("state 1  progress "), std::string::npos) << printed;
  EXPECT_NE(printed.find("\nIK: feet poses not reachable!\nFeet poses not reachable!\n"), std::string::npos) << printed;
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().finished);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    EXPECT_FLOAT_EQ(output().joints[i].angle, lastGood[i].angle) << i;
    EXPECT_FLOAT_EQ(output().joints[i].hardness, lastGood[i].hardness) << i;
  }
  EXPECT_EQ(cycle().rfind("state 0  progress 0.000000\n", 0), 0u);

  // Out of reach at once: nothing was reached yet, so the posture last commanded stays.
  harness.reset();
  start(dimensionsWith({{"upperLegLength", "60"}}));
  harness->fed<MotionRequest>().motion = MotionId::GOALIE_MOTION;
  EXPECT_EQ(cycle(), "state 0  progress 0.000000\nIK: feet poses not reachable!\nFeet poses not reachable!\n");
  EXPECT_TRUE(output().active);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    EXPECT_FLOAT_EQ(output().joints[i].angle, command[i].angle) << i;
    EXPECT_FLOAT_EQ(output().joints[i].hardness, command[i].hardness) << i;
  }
}
