// The built-in stand-up from the back, played by speed control toward joint targets.

#include "modules/body/representations/FallState.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/JointData.h"

#include "math/Common.h"
#include "modules/motion/SpecialMotions.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "modules/motion/representations/SpecialMotionsOutput.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

using testsupport::ModuleHarness;

namespace
{
// Targets (degrees) of the six keyframes, by joint; only the joints each lists.
const std::vector<std::vector<std::pair<int, double>>> targets = {
  {{0, 0}, {1, 0}, {2, -90}, {4, 90}, {6, -90}, {8, -90}, {5, -45}, {9, 45}, {10, 0}, {11, 0}, {12, 0}, {13, 0},
   {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {20, 0}, {21, 0}},
  {{5, -45}, {12, 90}, {14, -45}, {9, 45}, {18, 90}, {20, -45}},
  {{5, 0}, {2, -50}, {9, 0}, {6, -50}},
  {{10, -90}, {11, 30}, {12, 100}, {13, -100}, {14, -40}, {15, -5}, {16, -90}, {17, -30}, {18, 100}, {19, -100},
   {20, -40}, {21, 5}},
  {{4, 0}, {10, -10}, {11, 0}, {12, 20}, {13, -18}, {14, 0}, {15, 0}, {8, 0}, {16, -10}, {17, 0}, {18, 20}, {19, -18},
   {20, 0}, {21, 0}},
  {{0, 0}, {1, -30}, {2, -90}, {6, -90}, {4, -90}, {8, 90}, {13, -59}, {19, -59}, {14, 35}, {20, 35}}};

class KeyframeSpecialMotionsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SpecialMotions::keyframeCycles = 0; // shared by all instances; earlier tests may have left it running
    harness = std::make_unique<ModuleHarness>("[main]\nSpecialMotions SpecialMotionsOutput\n");
    harness->setDefaults<JointData, FallState, MotionRequest, BeamRequest>();
    ASSERT_TRUE(harness->init());
  }

  const SpecialMotionsOutput& cycle()
  {
    harness->runCycles(1);
    return *harness->get<SpecialMotionsOutput>();
  }

  void requestStandUpBack()
  {
    harness->fed<MotionRequest>().motion = MotionId::SPECIAL_ACTION;
    harness->fed<MotionRequest>().specialActionRequest = SpecialActionId::STAND_UP_BACK;
  }

  // Puts the measured joints on the targets of a keyframe.
  void reach(std::size_t keyframe)
  {
    for(const auto& [joint, degrees] : targets[keyframe])
      harness->fed<JointData>().joints[joint].angle = static_cast<float>(degrees * pi / 180.0);
  }

  // Marks every speed so that a test sees which ones a cycle writes.
  void markSpeeds()
  {
    SpecialMotionsOutput& out = *harness->get<SpecialMotionsOutput>();
    for(int joint = 0; joint < JointValues::numOfEntries; ++joint)
      out.joints[joint].speed = 99.f;
  }

  std::set<int> writtenSpeeds() const
  {
    std::set<int> joints;
    for(int joint = 0; joint < 22; ++joint)
      if(harness->get<SpecialMotionsOutput>()->joints[joint].speed != 99.f)
        joints.insert(joint);
    return joints;
  }

  static std::set<int> jointsOf(std::size_t keyframe)
  {
    std::set<int> joints;
    for(const auto& entry : targets[keyframe])
      joints.insert(entry.first);
    return joints;
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(KeyframeSpecialMotionsTest, FirstCycleStopsEveryJoint)
{
  EXPECT_FALSE(cycle().active);
  markSpeeds();
  requestStandUpBack();
  const SpecialMotionsOutput& out = cycle();
  EXPECT_TRUE(out.active);
  for(int joint = 0; joint < 22; ++joint)
    EXPECT_EQ(out.joints[joint].speed, 0.f) << joint;
  EXPECT_EQ(out.joints[22].speed, 99.f);

  // Then keyframe 0 drives its 20 joints; joints 3 and 7 are not in it.
  markSpeeds();
  cycle();
  EXPECT_EQ(writtenSpeeds(), jointsOf(0));
  for(int joint = 0; joint < 22; ++joint)
    EXPECT_EQ(harness->get<SpecialMotionsOutput>()->joints[joint].angle, 0.f); // never angles
}

TEST_F(KeyframeSpecialMotionsTest, SpeedsComeFromThePidController)
{
  requestStandUpBack();
  cycle();
  harness->fed<JointData>().joints[2].angle = static_cast<float>(-80 * pi / 180); // 10 degrees short of -90
  cycle();
  const double e1 = -90 * pi / 180 - static_cast<double>(harness->fed<JointData>().joints[2].angle);
  const double value = pi * 200 / 180 * (3.0 * e1 + 0.05 * 0.02 * e1 + 0.02 * e1 / 0.02);
  EXPECT_NEAR(harness->get<SpecialMotionsOutput>()->joints[2].speed, value * pi / 180, 1e-5);

  // Second cycle: the integral grows, the derivative sees no change.
  cycle();
  const double value2 = pi * 200 / 180 * (3.0 * e1 + 0.05 * 0.04 * e1);
  EXPECT_NEAR(harness->get<SpecialMotionsOutput>()->joints[2].speed, value2 * pi / 180, 1e-5);

  // A joint on its target gets nothing to do.
  EXPECT_NEAR(harness->get<SpecialMotionsOutput>()->joints[10].speed, 0.f, 1e-6);
}

TEST_F(KeyframeSpecialMotionsTest, UnreachedKeyframeEndsInItsSeventySixthCycle)
{
  requestStandUpBack();
  cycle();
  // The measured joints stay at 0, far from keyframe 0's arm targets.
  for(int i = 1; i <= 75; ++i)
  {
    markSpeeds();
    cycle();
    ASSERT_EQ(writtenSpeeds(), jointsOf(0)) << "cycle " << i;
  }
  markSpeeds();
  EXPECT_TRUE(cycle().active); // 76th: done, nothing written
  EXPECT_TRUE(writtenSpeeds().empty());
  markSpeeds();
  cycle();
  EXPECT_EQ(writtenSpeeds(), jointsOf(1));
}

TEST_F(KeyframeSpecialMotionsTest, ReachedKeyframesAdvanceToTheEnd)
{
  requestStandUpBack();
  cycle();
  harness->fed<MotionRequest>().motion = MotionId::STAND; // a run goes on whatever is requested
  for(std::size_t keyframe = 0; keyframe < targets.size(); ++keyframe)
  {
    markSpeeds();
    cycle();
    EXPECT_EQ(writtenSpeeds(), jointsOf(keyframe)) << keyframe;
    reach(keyframe);
    markSpeeds();
    const bool active = cycle().active;
    if(keyframe + 1 < targets.size())
    {
      EXPECT_TRUE(active) << keyframe;
      EXPECT_TRUE(writtenSpeeds().empty()) << keyframe;
    }
    else
    {
      // The last keyframe done: inactive at once, every joint stopped.
      EXPECT_FALSE(active);
      for(int joint = 0; joint < 22; ++joint)
        EXPECT_EQ(harness->get<SpecialMotionsOutput>()->joints[joint].speed, 0.f) << joint;
    }
  }
  EXPECT_FALSE(cycle().active);
}

TEST_F(KeyframeSpecialMotionsTest, OtherRequestsLeaveItInactive)
{
  harness->fed<MotionRequest>().motion = MotionId::SPECIAL_ACTION;
  harness->fed<MotionRequest>().specialActionRequest = SpecialActionId::STAND_UP_FRONT;
  EXPECT_FALSE(cycle().active);
  harness->fed<MotionRequest>().motion = MotionId::STAND;
  harness->fed<MotionRequest>().specialActionRequest = SpecialActionId::STAND_UP_BACK;
  EXPECT_FALSE(cycle().active);
}

TEST_F(KeyframeSpecialMotionsTest, BeamStopsTheRunWhichLaterResumes)
{
  requestStandUpBack();
  cycle();
  for(std::size_t keyframe = 0; keyframe < 3; ++keyframe)
  {
    cycle();
    reach(keyframe);
    cycle();
  }
  markSpeeds();
  cycle();
  ASSERT_EQ(writtenSpeeds(), jointsOf(3));

  // Beamed while still requested: restarts with zero speeds.
  harness->fed<BeamRequest>().active = true;
  markSpeeds();
  EXPECT_TRUE(cycle().active);
  for(int joint = 0; joint < 22; ++joint)
    EXPECT_EQ(harness->get<SpecialMotionsOutput>()->joints[joint].speed, 0.f);

  // Beamed with another request: inactive.
  harness->fed<MotionRequest>().motion = MotionId::WALK;
  EXPECT_FALSE(cycle().active);

  // A new run continues at keyframe 3.
  harness->fed<BeamRequest>().active = false;
  requestStandUpBack();
  EXPECT_TRUE(cycle().active);
  markSpeeds();
  cycle();
  EXPECT_EQ(writtenSpeeds(), jointsOf(3));
}
