// Arm keyframes (interpolation, hand pose to joints) and the player that
// walks through a keyframe list over time.

#include "support/SimulatedBody.h"
#include "modules/motion/ArmKeyFrame.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
// Hand positions in the file frame (mm): the left shoulder of the simulated
// robot is at (0, 98, -40) there.
ArmKeyFrame frame(ArmKeyFrame::Arm arm, double x, double y, double z, int interpolation = 1, int duration = 100)
{
  ArmKeyFrame k;
  k.arm = arm;
  k.position = Vector3<>(x, y, z);
  k.rotation = Vector3<>(0.0, 0.0, 0.0);
  k.interpolation = interpolation;
  k.duration = duration;
  return k;
}

void expectSameJoints(const JointValues& actual, const JointValues& expected, const std::string& what)
{
  for(int i = 0; i < JointValues::numOfEntries; ++i)
  {
    EXPECT_FLOAT_EQ(actual[i].angle, expected[i].angle) << what << ", entry " << i;
    EXPECT_FLOAT_EQ(actual[i].hardness, expected[i].hardness) << what << ", entry " << i;
  }
}

class ArmMotionPlayerTest : public ::testing::Test
{
protected:
  /** The joints that solving k writes over `start`. */
  JointValues solved(const ArmKeyFrame& k, const JointValues& start) const
  {
    JointValues joints = start;
    EXPECT_TRUE(k.solve(joints, dimensions, calibration));
    return joints;
  }

  RobotDimensions dimensions = simulatedDimensions();
  JointCalibration calibration = simulatedCalibration();
  JointValues untouched; // 1000 everywhere, as at the start of a motion
  void SetUp() override
  {
    for(JointValue& joint : untouched.values)
      joint = JointValue{1000.f, 0.f, 0.f, 0, 0};
  }
};

// Three poses of the left hand: down at the side, forward, and out to the side.
const ArmKeyFrame handDown = frame(ArmKeyFrame::left, 20, 110, -215, 1, 100);
const ArmKeyFrame handForward = frame(ArmKeyFrame::left, 150, 110, -80, 1, 500);
const ArmKeyFrame handOut = frame(ArmKeyFrame::left, 40, 230, -110, 1, 500);
} // namespace

TEST_F(ArmMotionPlayerTest, InterpolationBlendsThePoseNotTheRest)
{
  ArmKeyFrame a = frame(ArmKeyFrame::left, 0, 100, 20, 1, 100);
  a.rotation = Vector3<>(0.2, -0.4, 1.0);
  a.extra[0] = 1.0;
  ArmKeyFrame b = frame(ArmKeyFrame::right, 100, 0, 60, 0, 900);
  b.rotation = Vector3<>(0.4, 0.4, -1.0);
  b.extra[1] = 2.0;
  const ArmKeyFrame mid = ArmKeyFrame::interpolate(a, b, 0.5);
  EXPECT_DOUBLE_EQ(mid.position.x, 50.0);
  EXPECT_DOUBLE_EQ(mid.position.y, 50.0);
  EXPECT_DOUBLE_EQ(mid.position.z, 40.0);
  EXPECT_DOUBLE_EQ(mid.rotation.x, 0.3);
  EXPECT_DOUBLE_EQ(mid.rotation.y, 0.0);
  EXPECT_DOUBLE_EQ(mid.rotation.z, 0.0);
  EXPECT_DOUBLE_EQ(mid.extra[0], 0.5);
  EXPECT_DOUBLE_EQ(mid.extra[1], 1.0);
  EXPECT_EQ(mid.arm, ArmKeyFrame::left);
  EXPECT_EQ(mid.interpolation, 1);
  EXPECT_EQ(mid.duration, 100);
}

TEST_F(ArmMotionPlayerTest, TheRightArmIsTheMirroredLeftArm)
{
  ArmKeyFrame left = frame(ArmKeyFrame::left, 60, 180, -100);
  left.rotation = Vector3<>(0.3, 0.2, 0.5);
  left.extra[0] = 0.25;
  left.extra[1] = -0.5;
  ArmKeyFrame right = left;
  right.arm = ArmKeyFrame::right;
  right.position.y = -left.position.y;
  right.rotation = Vector3<>(-0.3, 0.2, -0.5); // mirrored about the x-z plane

  const JointValues l = solved(left, untouched);
  const JointValues r = solved(right, untouched);
  // Both arms come out of the solver with the same angles; the body turns the
  // shoulder pitch of both arms and every joint of the right arm the other way.
  EXPECT_NE(l[2].angle, 0.f);
  EXPECT_NE(l[3].angle, 0.f);
  EXPECT_FLOAT_EQ(r[6].angle, l[2].angle);
  for(int i = 1; i < 4; ++i)
    EXPECT_FLOAT_EQ(r[6 + i].angle, -l[2 + i].angle) << i;
  for(int i = 2; i < 10; ++i)
  {
    const bool leftArm = i < 6;
    EXPECT_FLOAT_EQ((leftArm ? l : r)[i].hardness, 1.f) << i;
    EXPECT_FLOAT_EQ((leftArm ? r : l)[i].angle, 1000.f) << "other arm untouched, " << i;
  }
  // The extra entries of each arm: angle from the line, hardness 0.3.
  EXPECT_FLOAT_EQ(l[22].angle, 0.25f);
  EXPECT_FLOAT_EQ(l[23].angle, -0.5f);
  EXPECT_FLOAT_EQ(l[22].hardness, 0.3f);
  EXPECT_FLOAT_EQ(l[24].angle, 1000.f);
  EXPECT_FLOAT_EQ(r[24].angle, 0.25f);
  EXPECT_FLOAT_EQ(r[25].hardness, 0.3f);

  // Calibration factors scale the angles.
  calibration.joints[4].factor = 2.f;
  EXPECT_FLOAT_EQ(solved(left, untouched)[4].angle, 2.f * l[4].angle);
}

TEST_F(ArmMotionPlayerTest, AHandAtTheShoulderIsNotReachable)
{
  // The shoulder itself, relative to the hip centre.
  const ArmKeyFrame atShoulder = frame(ArmKeyFrame::left, 0.0, 98.0, 75.0 - 115.0);
  JointValues joints = untouched;
  bool solvedIt = true;
  const std::string output =
    ModuleHarness::captureOutput([&] { solvedIt = atShoulder.solve(joints, dimensions, calibration); });
  EXPECT_FALSE(solvedIt);
  EXPECT_EQ(output, "IKArmMotion: arm pose not reachable\n");
  expectSameJoints(joints, untouched, "unreachable");

  // Beyond reach the hand is pulled in to just inside reach instead.
  const ArmKeyFrame far = frame(ArmKeyFrame::left, 1000.0, 98.0, 75.0 - 115.0);
  EXPECT_EQ(ModuleHarness::captureOutput([&] { solvedIt = far.solve(joints, dimensions, calibration); }), "");
  EXPECT_TRUE(solvedIt);
  EXPECT_NEAR(joints[5].angle, 0.f, 0.05f) << "stretched arm";
}

TEST_F(ArmMotionPlayerTest, SegmentsFollowTheClockAndCarryTheOverrun)
{
  const std::vector<ArmKeyFrame> frames = {handDown, handForward, handOut};
  ArmMotionPlayer player(frames);
  JointValues joints = untouched;

  player.step(1000, joints, dimensions, calibration);
  EXPECT_TRUE(player.isRunning());
  expectSameJoints(joints, solved(handDown, untouched), "start");

  player.step(1250, joints, dimensions, calibration);
  expectSameJoints(joints, solved(ArmKeyFrame::interpolate(handDown, handForward, 0.5), untouched), "half way");

  // 20 ms past the first segment: the second one began 20 ms ago.
  player.step(1520, joints, dimensions, calibration);
  EXPECT_EQ(player.getIndex(), 1);
  expectSameJoints(joints, solved(ArmKeyFrame::interpolate(handForward, handOut, 0.04), untouched), "carried");

  player.step(1999, joints, dimensions, calibration);
  EXPECT_TRUE(player.isRunning());
  player.step(2020, joints, dimensions, calibration);
  EXPECT_FALSE(player.isRunning());
  expectSameJoints(joints, solved(handOut, untouched), "end");
}

TEST_F(ArmMotionPlayerTest, ALongCycleAdvancesOneKeyframeWithoutOvershooting)
{
  ArmKeyFrame fourth = handDown;
  fourth.duration = 100;
  ArmKeyFrame second = handForward, third = handOut;
  second.duration = third.duration = 100;
  ArmMotionPlayer player({handDown, second, third, fourth});
  JointValues joints = untouched;
  player.step(0, joints, dimensions, calibration);

  // 350 ms later: one segment further, its pose not extrapolated past its end.
  player.step(350, joints, dimensions, calibration);
  EXPECT_EQ(player.getIndex(), 1);
  expectSameJoints(joints, solved(third, untouched), "second segment, clamped");
  player.step(360, joints, dimensions, calibration);
  EXPECT_EQ(player.getIndex(), 2);
  expectSameJoints(joints, solved(fourth, untouched), "third segment, clamped");
  player.step(370, joints, dimensions, calibration);
  EXPECT_FALSE(player.isRunning());
}

TEST_F(ArmMotionPlayerTest, JointInterpolationAndSegmentsWithoutOutput)
{
  ArmKeyFrame byJoints = handForward;
  byJoints.interpolation = 0;
  byJoints.duration = 100;
  ArmMotionPlayer player({handDown, byJoints});
  JointValues joints = untouched;
  player.step(0, joints, dimensions, calibration);
  player.step(25, joints, dimensions, calibration);
  const JointValues expected =
    JointValues::interpolate(solved(handDown, untouched), solved(handForward, untouched), 0.25);
  expectSameJoints(joints, expected, "joint space");

  // A keyframe that cannot be reached keeps the current output at its end of the blend.
  ArmKeyFrame atShoulder = frame(ArmKeyFrame::left, 0.0, 98.0, -40.0, 0, 100);
  ArmMotionPlayer toShoulder({handDown, atShoulder});
  joints = untouched;
  std::string output = ModuleHarness::captureOutput([&] { toShoulder.step(0, joints, dimensions, calibration); });
  EXPECT_FLOAT_EQ(joints[2].angle, solved(handDown, untouched)[2].angle);
  joints[2].angle = 0.5f;
  output += ModuleHarness::captureOutput([&] { toShoulder.step(50, joints, dimensions, calibration); });
  EXPECT_FLOAT_EQ(joints[2].angle, 0.5f * solved(handDown, untouched)[2].angle + 0.5f * 0.5f);
  EXPECT_EQ(output, "IKArmMotion: arm pose not reachable\nIKArmMotion: arm pose not reachable\n");

  // Interpolation 2 writes nothing.
  ArmKeyFrame silent = handForward;
  silent.interpolation = 2;
  ArmMotionPlayer quiet({handDown, silent});
  joints = untouched;
  quiet.step(0, joints, dimensions, calibration);
  quiet.step(50, joints, dimensions, calibration);
  expectSameJoints(joints, untouched, "interpolation 2");
}
