// Arm motions on the simulated body: hand poses put through the joint
// conversion and the body model land where they were asked for, and the
// shipped motions stay within the joint stops.

#include "support/SimulatedBody.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "modules/motion/IKArmMotion.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
constexpr double lowerArmEnd = 0.105; // m from the elbow along the forearm: where the arm's reach ends

class ArmMotionBodyTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>("[main]\nRobotModelProvider FKModel\n");
    harness->set<JointData>();
    ASSERT_TRUE(harness->init());
  }

  /** The hand (end of the forearm) relative to the shoulder (mm) for these joints, by the body model. */
  Vector3<> handFromShoulder(const JointValues& joints, int firstJoint)
  {
    harness->fed<JointData>().joints = joints;
    harness->runCycles(1);
    const FKModel& model = *harness->get<FKModel>();
    const int elbowRoll = firstJoint + 3;
    const Vector3<> hand = model.jointPoses[elbowRoll].translation +
                           model.bodyPartPoses[elbowRoll + 1].rotation * Vector3<>(lowerArmEnd, 0.0, 0.0);
    return (hand - model.jointPoses[firstJoint].translation) * 1000.0;
  }

  std::unique_ptr<ModuleHarness> harness;
  const RobotDimensions dimensions = simulatedDimensions();
  const JointCalibration calibration = simulatedCalibration();
};
} // namespace

TEST_F(ArmMotionBodyTest, HandPosesLandWhereAskedOnTheSimulatedBody)
{
  // Targets relative to the shoulder (mm): down, forward, up, and in between.
  const double targets[][3] = {{10, 10, -185}, {190, 0, 0},   {60, 40, 175}, {100, 20, -120},
                               {60, 120, -60}, {120, 0, 100}, {0, 150, -50}, {50, -30, -100}};
  for(int arm = 0; arm < 2; ++arm)
    for(const auto& target : targets)
    {
      const double side = arm == 0 ? 1.0 : -1.0;
      ArmKeyFrame k;
      k.arm = arm == 0 ? ArmKeyFrame::left : ArmKeyFrame::right;
      // The file frame: shoulder at (0, +-98, -40).
      k.position = Vector3<>(target[0], side * (target[1] + 98.0), target[2] - 40.0);
      JointValues joints;
      ASSERT_TRUE(k.solve(joints, dimensions, calibration));
      const Vector3<> hand = handFromShoulder(joints, k.firstJoint());
      // The body's elbow sits 9 mm above the line of its upper arm, which the
      // solver does not know.
      const Vector3<> error = hand - Vector3<>(target[0], side * target[1], target[2]);
      EXPECT_LT(error.abs(), 12.0) << "arm " << arm << " target (" << target[0] << ", " << target[1] << ", "
                                   << target[2] << "): hand at (" << hand.x << ", " << hand.y << ", " << hand.z << ")";
    }
}

TEST_F(ArmMotionBodyTest, ShippedMotionsStayWithinTheJointStops)
{
  IKArmMotion::MotionTable table;
  const std::string directory = std::string(testsupport::sourceDir()) + "/motions/";
  std::string messages = ModuleHarness::captureOutput([&] { IKArmMotion::loadMotions(directory, table); });
  EXPECT_EQ(messages, "");
  ASSERT_FALSE(table.empty());

  for(const auto& motion : table)
    for(const std::vector<ArmKeyFrame>* frames : {&motion.second.leftArmFrames, &motion.second.otherFrames})
    {
      if(frames->size() < 2)
        continue;
      ArmMotionPlayer player(*frames);
      JointValues joints;
      std::vector<JointValues> cycles;
      messages = ModuleHarness::captureOutput([&] {
        for(int t = 0; t == 0 || player.isRunning(); t += 20)
        {
          player.step(t, joints, dimensions, calibration);
          cycles.push_back(joints);
        }
      });
      EXPECT_EQ(messages, "") << motion.first;
      EXPECT_GT(cycles.size(), 50u) << motion.first;
      const int first = frames->front().firstJoint();
      for(std::size_t cycle = 0; cycle < cycles.size(); ++cycle)
        for(int i = first; i < first + 4; ++i)
        {
          // Half a degree of slack: the stops are elastic.
          const double degrees = cycles[cycle][i].angle * 180.0 / 3.14159265358979;
          EXPECT_GE(degrees, simulatedMinDegrees[i] - 0.5) << motion.first << " at " << cycle * 20 << " ms, joint " << i;
          EXPECT_LE(degrees, simulatedMaxDegrees[i] + 0.5) << motion.first << " at " << cycle * 20 << " ms, joint " << i;
        }
    }
}
