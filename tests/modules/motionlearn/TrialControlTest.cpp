// The imitation chain on the command side: trial control, direct replay and
// the joint request, against stand-in inputs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MotionLearnFeeds.h"
#include "framework/StopFlag.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::ModuleHarness;

namespace
{
// Joint 2 is at i degrees in frame i.
double ramp(int frame, int joint) { return joint == 2 ? frame : 0.0; }

// Runs the reader, trial control, direct mapping and combinator as one chain on fed inputs.
// start() has to come first, because the harness does not exist before it; after that a test
// changes fed values and steps with cycle().
class TrialControlTest : public ::testing::Test
{
protected:
  void TearDown() override
  {
    harness.reset();
    // The stop flag is global. Left set by the trial limit test, it would carry over into the next
    // test in this process.
    stopRequested = false;
  }

  void start(int frames, const std::string& controlConfig = "")
  {
    harness = std::make_unique<ModuleHarness>(mainProcessConfig(
        {"MoLeFileReader MoLeAngleInput", "MoLeControl MoLeState", "MoLeControl BeamRequest", "MoLeControl SayMessage",
         "MoLeControl MotionRequest", "MoLeDirectMapping MoLeJointOutput", "MoLeMotionCombinator JointRequest"}));
    // The inputs are fed and the files written before init, so the modules find them from the
    // first cycle on.
    feed<FrameInfo, Gamestate, PlayerInfo, Groundtruth, MoLePerformance, DeadMotionOutput, SpecialActionsOutput>(
         *harness, fillDefaults);
    harness->writeFile("config/MoLeFileReader.cfg", "file=motion.txt\n");
    harness->writeFile("motion.txt", motionText(frames, ramp));
    harness->writeFile("config/MoLeControl.cfg", controlConfig);
    // A failure here leaves only start(); the calling test goes on.
    ASSERT_TRUE(harness->init());
  }

  void cycle()
  {
    harness->runCycles(1);
    // The time moves after the cycle, so the first cycle runs at time 0 and results read after
    // cycle() belong to the time before this step.
    advanceTime(*harness, 20);
  }

  // Cycles until the predicate holds (at most `limit`); false when it never did.
  template <class P> bool cycleUntil(P predicate, int limit = 2000)
  {
    // The predicate is checked after each cycle, so at least one runs even if it already held. The
    // default limit covers 2000 * 20 ms = 40 s of fed time.
    for(int i = 0; i < limit; ++i)
    {
      cycle();
      if(predicate())
        return true;
    }
    return false;
  }

  const MoLeState& state() const { return *harness->get<MoLeState>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(TrialControlTest, OneTrialFrameByFrame)
{
  start(10);
  harness->fed<PlayerInfo>().unum = 3; // init runs no cycle: the first one sees it
  cycle();
  const BeamRequest& beam = *harness->get<BeamRequest>();
  EXPECT_EQ(MotionId::MOTION_COUNT, harness->get<MotionRequest>()->motion);
  ASSERT_TRUE(cycleUntil([&] { return beam.active; })) << "waiting: the beam request places the robot";
  EXPECT_EQ(-1.0, beam.pose.translation.x);
  EXPECT_EQ(4.0, beam.pose.translation.y) << "player 3 starts 4 m along y";

  // Puts the robot on the pose the beam asked for, x = -1 and y = 4; the trial is expected to
  // begin from there.
  harness->fed<Groundtruth>().myself = Pose2D(0.0, -1.0, 4.0);
  ASSERT_TRUE(cycleUntil([&] { return state().newTrial; }));
  EXPECT_EQ(0, state().frame);
  EXPECT_TRUE(state().trialRunning);
  std::vector<int> frames;
  // The bound of 100 keeps a trial that never closes from hanging the test; the count check below
  // then fails.
  while(state().trialRunning && frames.size() < 100)
  {
    frames.push_back(state().frame);
    EXPECT_EQ(state().frame == 9, state().lastFrame);
    // The recording has frames 0 to 9, while the trial counts on to 60; from 9 on, the expected
    // angle stays at 9 degrees.
    const int shown = std::min(state().frame, 9);
    EXPECT_NEAR(shown * 0.017453292519943295, harness->get<JointRequest>()->joints[2].angle, 1e-6)
        << "the recorded frame, the last one while the end is held";
    cycle();
  }
  // Held by frame count: at a 20 ms cycle a 600 ms hold would end near frame
  // 40, before the learners and the log close the trial at n + extraFrames.
  ASSERT_EQ(10u + 51u, frames.size());
  for(std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(int(i), frames[i]);
}

TEST_F(TrialControlTest, TrialLimitStopsTheRun)
{
  start(40, "timeLimitMinutes=2\n");
  // Player 1 starts at y = 0, so the robot stands on its start pose from the beginning.
  harness->fed<Groundtruth>().myself = Pose2D(0.0, -1.0, 0.0);
  int trials = 0;
  bool wasRunning = false;
  // 5000 cycles are 100 s of fed time, less than two minutes, so the stop has to come from the
  // number of trials.
  for(int i = 0; i < 5000 && !stopRequested; ++i)
  {
    cycle();
    // Counts only the change from resting to running, since one trial lasts many cycles.
    if(state().trialRunning && !wasRunning)
      ++trials;
    wasRunning = state().trialRunning;
  }
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(2, trials) << "the stop follows the rest after the second trial";
}

TEST_F(TrialControlTest, DeadMotionWinsOverTheReplay)
{
  start(5);
  harness->fed<DeadMotionOutput>().active = true;
  cycle();
  // -1 rad cannot come from the replay, whose joint 2 runs from 0 to 4 degrees. With the dead
  // motion off, the 0 of frame 0 must return.
  EXPECT_EQ(-1.f, harness->get<JointRequest>()->joints[2].angle);
  harness->fed<DeadMotionOutput>().active = false;
  cycle();
  EXPECT_EQ(0.f, harness->get<JointRequest>()->joints[2].angle);
  EXPECT_EQ("direct", harness->get<MoLeJointOutput>()->mappingName);
  EXPECT_FALSE(harness->get<JointRequest>()->speedsGiven);
}
