// The motion learners: offline curve fits, trial stages and their costs.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "modules/motionlearn/MotionLearner.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
// A smooth motion: joint j follows a parabola over the frames (rad).
MoLeAngleInput parabola(int frames)
{
  MoLeAngleInput input;
  input.fileName = "motion.txt";
  input.frames.resize(std::size_t(frames));
  for(int i = 0; i < frames; ++i)
    for(int j = 0; j < 22; ++j)
    {
      // u runs from 0 to (frames - 1) / frames and never reaches 1. At frame 15 of 30, u is 0.5
      // and adds 0.2 - 0.075 = 0.125 rad to the joint's own offset, which is -0.55 for joint 0 and
      // 0 for joint 11.
      const double u = double(i) / frames;
      input.frames[std::size_t(i)].joints[j].angle = float(0.05 * (j - 11) + 0.4 * u - 0.3 * u * u);
    }
  return input;
}

// Lets joints 10 to 21 learn, which are the 12 behind the dimensions checked below. Joints 0 to 9
// stay on their offline fit, so tests compare those with the recording.
template <class L> void learnLegs(L& learner)
{
  for(int j = 0; j < 22; ++j)
    learner.learnJoint[j] = j >= 10;
}

// Asks for the angle with an empty frame in place of the recorded one, so it suits learners that
// have a curve. ConstOffset builds on the recorded angle and is therefore called directly with a
// real frame.
float angleAt(const MotionLearner& learner, int joint, int frame)
{
  JointValues out;
  learner.getAngles(out, frame, MotionFrame());
  return out[joint].angle;
}
} // namespace

TEST(MotionLearners, OfflineFitFollowsTheRecordingAndWritesItsState)
{
  ModuleHarness harness("[main]\n");
  // Makes the kinect directory exist before the fit, which writes its state file there.
  harness.writeFile("kinect/keep", "");
  const MoLeAngleInput input = parabola(30);
  PolyFit learner("poly5", 0.06, 5);
  learnLegs(learner);
  std::string output;
  // An ASSERT inside the lambda leaves only the lambda; the checks after it still run when the fit
  // fails.
  output = ModuleHarness::captureOutput([&] { ASSERT_TRUE(learner.initialFit(input, "resume", 0)); });

  for(int j = 0; j < 22; ++j)
  {
    // The text after the number keeps joint 1 from matching the lines of joints 10 to 19; the
    // generation count follows directly and stoi stops at its end.
    const std::string head = "[MoLeFuncOpt] init motion curve " + std::to_string(j) + "  iter ";
    const std::size_t at = output.find(head);
    ASSERT_NE(std::string::npos, at) << output;
    const int generations = std::stoi(output.substr(at + head.size()));
    // The fit may end only at a check every 50 generations, and not at the first one, so the
    // smallest possible count is 100.
    EXPECT_EQ(0, generations % 50);
    EXPECT_GE(generations, 100) << "the first check never ends the fit";
    EXPECT_LE(generations, 1000);
  }
  EXPECT_NE(std::string::npos, output.find("[MoLeFuncOpt] init errorSum ")) << output;
  // Legs are left out because their angles already include the stage's current candidate and need
  // not match the recording.
  for(int j = 0; j < 10; ++j)
    for(int frame : {0, 15, 29})
      EXPECT_NEAR(input.frames[std::size_t(frame)].joints[j].angle, angleAt(learner, j, frame), 2e-3)
          << "joint " << j << " keeps its offline fit";

  const std::string state = harness.readFile("kinect/funcfitInit");
  int lines = 0;
  for(char c : state)
    lines += c == '\n';
  // One line per recorded frame. The first starts with joint 0 in frame 0: 0.05 * (0 - 11) =
  // -0.55.
  EXPECT_EQ(30, lines);
  EXPECT_EQ(0u, state.find("   -0.550000 ")) << "recorded angle, then the curve's";

  ASSERT_EQ(1u, learner.stageCount());
  EXPECT_EQ(29, learner.stageEnd(0));
  EXPECT_EQ(12 * 5, learner.stage(0).dimension()) << "only the legs learn";
}

TEST(MotionLearners, CurveShapesOfTheLearners)
{
  ModuleHarness harness("[main]\n");
  const MoLeAngleInput input = parabola(30);
  SigmBasis sigm("sigm8", 0.06, 7);
  LoWeFit lowe("lowe8", 0.1);
  learnLegs(sigm);
  learnLegs(lowe);
  ModuleHarness::captureOutput([&] {
    ASSERT_TRUE(sigm.initialFit(input, "resume", 0));
    ASSERT_TRUE(lowe.initialFit(input, "resume", 0));
  });
  EXPECT_EQ(8, sigm.curve(0)->numParameters());
  // Eight parameters for each of the 12 learning joints, 96 in all, although the constructor is
  // given 7.
  EXPECT_EQ(12 * 8, sigm.stage(0).dimension());
  EXPECT_NEAR(input.frames[10].joints[3].angle, angleAt(sigm, 3, 10), 5e-3);

  // The width is the spacing of the centres: 30 frames / 3 = 10. Each piece adds two parameters
  // per leg, hence 12 * 4 * 2 = 96 below.
  EXPECT_EQ(10.0, lowe.pieceWidth) << "4 pieces centred on frames 0, N/3, 2N/3 and N";
  EXPECT_EQ(4, lowe.piecesPerGroup);
  ASSERT_EQ(1u, lowe.stageCount());
  EXPECT_EQ(29, lowe.stageEnd(0));
  EXPECT_EQ(12 * 4 * 2, lowe.stage(0).dimension());
  EXPECT_NEAR(input.frames[10].joints[3].angle, angleAt(lowe, 3, 10), 5e-3);

  // Longer than one 50-frame piece, so that a second is needed; frame 55, checked below, lies
  // beyond the first.
  const MoLeAngleInput longer = parabola(60);
  PieceFit pieces("piece", 0.06);
  learnLegs(pieces);
  ModuleHarness::captureOutput([&] { ASSERT_TRUE(pieces.initialFit(longer, "resume", 0)); });
  EXPECT_EQ(2 * 3, pieces.curve(0)->numParameters()) << "quadratic pieces of 50 frames cover 60 frames";
  EXPECT_EQ(12 * 2 * 3, pieces.stage(0).dimension());
  EXPECT_NEAR(longer.frames[55].joints[3].angle, angleAt(pieces, 3, 55), 5e-3);

  ConstOffset offset("const");
  learnLegs(offset);
  ModuleHarness::captureOutput([&] { ASSERT_TRUE(offset.initialFit(input, "resume", 0)); });
  EXPECT_EQ(12 * 2, offset.stage(0).dimension());
  EXPECT_EQ(29, offset.stageEnd(0));
  JointValues out;
  // Uses the real frame 10: joint 3 does not learn and must return it exactly, while joint 15 must
  // differ by its candidate offset.
  offset.getAngles(out, 10, input.frames[10]);
  EXPECT_EQ(input.frames[10].joints[3].angle, out[3].angle) << "no curve: the recorded angle in offset mode";
  EXPECT_NE(input.frames[10].joints[15].angle, out[15].angle) << "a leg adds its candidate offset";
}

TEST(MotionLearners, CostThatIsNotANumberFailsTheFit)
{
  ModuleHarness harness("[main]\n");
  MoLeAngleInput input = parabola(10);
  // One bad sample is enough: it makes the cost of joint 0 not a number, and the fit must return
  // false and name that joint.
  input.frames[4].joints[0].angle = std::numeric_limits<float>::quiet_NaN();
  PolyFit learner("poly5", 0.06, 5);
  EXPECT_FALSE(learner.initialFit(input, "resume", 0));
  EXPECT_EQ(0, learner.failedJoint);
}

TEST(MotionLearners, StageCostCoversTheMotionAndTwentyFiveFramesAfter)
{
  ModuleHarness harness("[main]\n");
  const int n = 20;
  const MoLeAngleInput input = parabola(n);
  // The window is frames 1 to 44: 19 inside the motion and 25 after it. Averaged over its own part
  // alone, 0.17 or 0.2 would exceed 0.1; over all 44 frames they come to about 0.097 and 0.086 and
  // do not stop the learner, while 0.11 throughout does.
  struct Case
  {
    double inside, after; // error of frames 1 .. N-1 and of the frames after
    bool stops;
  };
  // Means over 44 frames: 25 * 0.17 / 44 < 0.1, 19 * 0.2 / 44 < 0.1.
  for(const Case& c : {Case{0.0, 0.17, false}, Case{0.2, 0.0, false}, Case{0.11, 0.11, true}})
  {
    PolyFit learner("poly5", 0.06, 5);
    learnLegs(learner);
    ModuleHarness::captureOutput([&] { ASSERT_TRUE(learner.initialFit(input, "resume", 0)); });
    // Joint 12 is a learning leg, so its angle changes as soon as the stage moves to another
    // candidate.
    const float before = angleAt(learner, 12, 5);
    // Reports frames 1 to 43, one short of the window's end, so the candidate must still be the
    // same afterwards.
    for(int frame = 1; frame < n + 24; ++frame)
      learner.reportError(frame, frame < n ? c.inside : c.after);
    EXPECT_EQ(before, angleAt(learner, 12, 5)) << "no cost before frame N + 24";
    learner.reportError(n + 24, c.after);
    EXPECT_NE(before, angleAt(learner, 12, 5)) << "the cost moved the stage to its next candidate";
    EXPECT_EQ(c.stops, learner.stopped()) << c.inside << " " << c.after;

    const float next = angleAt(learner, 12, 5);
    // Errors of 5.0 would far exceed the limit if they were counted, so they show that the window
    // has closed.
    for(int frame = n + 25; frame < n + 50; ++frame)
      learner.reportError(frame, 5.0);
    EXPECT_EQ(next, angleAt(learner, 12, 5)) << "frames past the window do not count";
    // In the third case the learner has stopped by now, and the report for frame 1 must clear
    // that.
    learner.reportError(1, 0.0);
    EXPECT_FALSE(learner.stopped()) << "frame 1 starts the next trial";
  }
}
