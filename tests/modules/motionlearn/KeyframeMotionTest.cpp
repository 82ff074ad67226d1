// Measuring one keyframe motion: the seed file, the published keyframes, one
// trial of a stand-up and the result line that ends the run in order.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MotionLearnFeeds.h"
#include "framework/StopFlag.h"
#include "modules/motionlearn/SpecialActionOpt.h"
#include "modules/motionlearn/representations/GeneratedSpecialAction.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::ModuleHarness;

namespace
{
// All three representations come from the same module, so a single instance publishes what the
// tests read with get() and drives the trial through the shared harness.
const std::vector<std::string> keyframeModule = {"SpecialActionOpt SkillRequest", "SpecialActionOpt GeneratedSpecialAction",
                                                 "SpecialActionOpt BeamRequest"};

// One keyframe: 20 angles and a duration.
std::string keyframe(double angle, const std::string& duration)
{
  // The text holds 21 values: angle, angle + 1 up to angle + 19, five to a line, and then the
  // duration on a line of its own. The duration is passed as text so that a test can hand over
  // "-40" or "250.9" unchanged. std::to_string prints six decimals, so -3.1234567 already stands
  // in the file as -3.123457.
  std::string text;
  for(int i = 0; i < 20; ++i)
    text += std::to_string(angle + i) + (i % 5 == 4 ? "\n" : " ");
  return text + duration + "\n";
}

class KeyframeMotionTest : public ::testing::Test
{
protected:
  // The stop flag and the exit status outlive the harness. If the flag stayed set after a run that
  // ended itself, run() in the next test would leave its loop before the first cycle.
  void TearDown() override
  {
    harness.reset();
    stopRequested = false;
    exitStatus = 0;
  }

  // Writes the files between building the harness and init(), then returns what init and the first
  // cycle print. With an empty seed text no seed file is written although the configuration still
  // names it, which is how a test gets an unreadable seed. Lines in extraConfig follow the
  // seedfile line.
  std::string start(const std::string& seedName, const std::string& seed, const std::string& extraConfig = "")
  {
    harness = std::make_unique<ModuleHarness>(mainProcessConfig(keyframeModule));
    feed<SimsparkInfo, FrameInfo, Gamestate, PlayerInfo, Groundtruth, FallState, SkillKickParameters,
         SpecialActionsOutput>(*harness, fillDefaults);
    if(!seed.empty())
      harness->writeFile(seedName, seed);
    harness->writeFile("config/SpecialActionOpt.cfg", "seedfile=" + seedName + "\n" + extraConfig);
    std::string output;
    output = ModuleHarness::captureOutput([&] {
      EXPECT_TRUE(harness->init());
      harness->runCycles(1);
    });
    return output;
  }

  // Cycles of 20 ms, the given number of them.
  std::string run(int cycles)
  {
    // The clock moves before each cycle, so the first cycle here already sees a later time than
    // the one in start(). The loop ends early once a stop is requested, which makes the count an
    // upper limit: run(200) covers at most 4 s.
    return ModuleHarness::captureOutput([&] {
      for(int i = 0; i < cycles && !stopRequested; ++i)
      {
        advanceTime(*harness, 20);
        harness->runCycles(1);
      }
    });
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST(SeedFile, ValuesCommentsAndLimit)
{
  ModuleHarness harness("[main]\n");
  // The free-standing # drops 4 and 5, while 7#8 gives its leading 7 and the 9 behind it is still
  // read. The line with only a # adds nothing, which leaves seven values.
  harness.writeFile("seed.txt", "1 2\t3 # 4 5\n6 7#8 9\n  #\n10\n");
  std::vector<double> values;
  ASSERT_TRUE(SpecialActionOpt::readSeed("seed.txt", values));
  EXPECT_EQ((std::vector<double>{1, 2, 3, 6, 7, 9, 10}), values) << "a # inside a token does not start a comment";

  std::string many;
  // Of the 700 numbers 630 are kept, which is 30 keyframes of 21 values. Reaching the limit still
  // counts as a successful read.
  for(int i = 0; i < 700; ++i)
    many += std::to_string(i) + " ";
  harness.writeFile("many.txt", many);
  ASSERT_TRUE(SpecialActionOpt::readSeed("many.txt", values));
  EXPECT_EQ(630u, values.size());
  EXPECT_FALSE(SpecialActionOpt::readSeed("missing.txt", values));

  // These names are never written to the harness folder, so the name alone decides the motion.
  EXPECT_EQ(SpecialActionOpt::kick, SpecialActionOpt::motionOf("front_kick.txt"));
  EXPECT_EQ(SpecialActionOpt::front, SpecialActionOpt::motionOf("standup_front.txt"));
  EXPECT_EQ(SpecialActionOpt::other, SpecialActionOpt::motionOf("standup_back.txt"));
}

TEST_F(KeyframeMotionTest, PublishesTheSeedAndWritesTheHeader)
{
  // Two keyframes make 42 values: index 20 is the first duration, 21 the first angle of the second
  // keyframe and 41 the last duration.
  const std::string output = start("standup_back.txt", keyframe(1.25, "-40") + keyframe(-3.1234567, "250.9"));
  EXPECT_NE(std::string::npos, output.find("Parameters = 42\n")) << output;
  const GeneratedSpecialAction& action = *harness->get<GeneratedSpecialAction>();
  ASSERT_EQ(42u, action.values.size());
  // The trial test below reports this same number as the executed special action when the motion
  // plays.
  EXPECT_EQ(15, action.kind);
  EXPECT_FLOAT_EQ(1.25f, action.values[0]);
  EXPECT_EQ(0.f, action.values[20]) << "a negative duration is published as 0";
  EXPECT_FLOAT_EQ(-3.123457f, action.values[21]) << "six decimals";
  EXPECT_EQ(250.f, action.values[41]) << "whole milliseconds";
  EXPECT_EQ("=== output actionopt.act, seed standup_back.txt, nParams 42, robot type 0, motion 2, useSkillKick 0, "
            "reps 5, useClopt 0, ball noise 0.020000\n",
            harness->readFile("actionopt_2_type0.log"));
  // Without monitor commands the beam request places the robot, in the player's lane.
  const BeamRequest& beam = *harness->get<BeamRequest>();
  EXPECT_TRUE(beam.active);
  EXPECT_EQ(-3.0, beam.pose.translation.x);
  EXPECT_EQ(0.0, beam.pose.translation.y);
}

TEST_F(KeyframeMotionTest, OneTrialGivesTheResultLineAndAnOrderlyStop)
{
  // With reps=1 a single trial is enough for the result line; the header above shows 5 as the
  // default.
  start("standup_back.txt", keyframe(0, "500"), "reps=1\n");
  // Pose2D takes the rotation first, so this is x -3 and y 0, the place the beam request asks for
  // in the test above.
  harness->fed<Groundtruth>().myself = Pose2D(0.0, -3.0, 0.0);
  harness->fed<Groundtruth>().height = 0.45;
  // 60 cycles are 1.2 s, which leaves some margin over the second of standing.
  run(60); // 1 s standing at the placement
  // The trial has to see its phases in order: standing, lying, motion active, motion over and
  // upright. A few cycles run after each change up to the motion so that the module meets each
  // state before the next one replaces it.
  setFall(*harness, FallOrientation::fallenBackwards);
  run(2);
  harness->fed<SpecialActionsOutput>().active = true;
  harness->fed<SpecialActionsOutput>().executedSpecialAction = 15;
  run(2);
  run(50); // the motion plays for a second
  harness->fed<SpecialActionsOutput>().active = false;
  setFall(*harness, FallOrientation::upright);
  // Sine and cosine of the same angle keep the vector at length 1. The expected line is built with
  // 0.1 rad in degrees, "angle  5.729578".
  harness->fed<Groundtruth>().uprightVec = Vector3<>(std::sin(0.1), 0.0, std::cos(0.1)); // tilted 0.1 rad
  std::string output = run(200);
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(0, exitStatus.load());
  const double tiltDegrees = 0.1 * 180.0 / pi;
  char angle[64];
  std::snprintf(angle, sizeof(angle), "angle  %lf\n", tiltDegrees);
  EXPECT_NE(std::string::npos, output.find(angle)) << output;
  EXPECT_NE(std::string::npos, output.find("actionopt.act iter 0 eval 0  minError ")) << output;
  EXPECT_NE(std::string::npos, output.find(" falls 0\n")) << output;
}

TEST_F(KeyframeMotionTest, UnreadableSeedEndsTheRunWithFailure)
{
  // The empty text leaves nowhere.txt unwritten. start() still expects init() to succeed, so the
  // failure shows up in the printed lines, the stop flag and the exit status 1, where the finished
  // trial above ends with 0.
  const std::string output = start("nowhere.txt", "");
  EXPECT_NE(std::string::npos, output.find("Parameters = 0\n"));
  EXPECT_NE(std::string::npos, output.find("cannot open seed file \"nowhere.txt\"")) << output;
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(1, exitStatus.load());
}
