// How a trial is scored: the evaluator's per-cycle errors and the log's trial
// scores, result motion and log files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "MotionLearnFeeds.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MotionFrame.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::ModuleHarness;

namespace
{
// Radians per degree: the motion text holds degrees, the joint representations radians.
constexpr double degree = 0.017453292519943295;
// The joints that count in the joint error, which is the mean of their squared deviations; the
// tests' divisor 12 is the length of this list.
const std::vector<int> validJoints = {2, 3, 5, 6, 7, 9, 11, 12, 13, 17, 18, 19};

// Recorded angle in degrees. Each joint moves by 1 degree per frame, so a comparison with the
// wrong frame cannot give a zero error.
double recorded(int frame, int joint) { return joint + frame; }

int lineCount(const std::string& text)
{
  int lines = 0;
  for(char c : text)
    lines += c == '\n';
  return lines;
}

// Runs the real file reader and evaluator on fed measurements. Set-up is in start() instead of
// SetUp() because each test picks the vectors of the recording before init reads it.
class EvaluatorTest : public ::testing::Test
{
protected:
  // Upright recorded as (0, 0, 1) in robot axes; "tail" adds a forward vector.
  void start(const std::string& tail = "0 1 0")
  {
    harness = std::make_unique<ModuleHarness>(
        mainProcessConfig({"MoLeFileReader MoLeAngleInput", "MoLeEvaluator MoLePerformance"}));
    feed<FrameInfo, MoLeState, RobotPose, TorsoPose, JointData, Groundtruth>(*harness, fillDefaults);
    harness->writeFile("config/MoLeFileReader.cfg", "file=motion.txt\n");
    harness->writeFile("motion.txt", motionText(10, recorded, tail));
    // Has no line end of its own, so the test can tell that a start appends to the log and keeps
    // the old text.
    harness->writeFile("MoLe.log", "earlier run");
    harness->enableLog();
    // Without ground truth the heading has to come from the recording until a test switches this
    // on.
    harness->fed<Groundtruth>().valid = false;
    harness->fed<MoLeState>().active = true;
    ASSERT_TRUE(harness->init());
  }

  // The measured joints equal to recorded frame `frame`.
  void measureFrame(int frame)
  {
    for(int j = 0; j < 22; ++j)
      harness->fed<JointData>().joints[j].angle = float(recorded(frame, j) * degree);
  }

  // Returns a reference to the harness's own representation, so a result kept by the caller shows
  // the values of later cycles too.
  const MoLePerformance& cycle(int frame)
  {
    harness->fed<MoLeState>().frame = frame;
    harness->runCycles(1);
    return *harness->get<MoLePerformance>();
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(EvaluatorTest, JointAndTorsoErrors)
{
  start();
  // The reference is the frame before the current one: cycle(4) is compared with frame 3, whatever
  // frame the previous call used.
  measureFrame(3);
  EXPECT_FALSE(cycle(0).valid) << "the first cycle of a trial";
  EXPECT_EQ("earlier run\n\n", harness->readFile("MoLe.log")) << "two line ends per start";

  const MoLePerformance& p = cycle(4);
  EXPECT_TRUE(p.valid);
  EXPECT_EQ(0.0, p.jointError) << "compared with frame 3, sent one cycle earlier";
  EXPECT_NEAR(0.0, p.torsoError, 1e-12);

  // Puts the ten ignored joints far off; if one of them counted, the expected mean below would be
  // missed.
  for(int j = 0; j < 22; ++j)
    if(std::find(validJoints.begin(), validJoints.end(), j) == validJoints.end())
      harness->fed<JointData>().joints[j].angle = 1.f;
  // One valid joint off by 0.1 rad gives 0.1 * 0.1 / 12, and the torso tilt of 0.3 rad gives 0.3 *
  // 0.3 = 0.09.
  harness->fed<JointData>().joints[2].angle += 0.1f;
  harness->fed<TorsoPose>().rotation = RotationMatrix().rotateX(0.3);
  cycle(4);
  EXPECT_NEAR(0.01 / 12, p.jointError, 1e-8) << "only the 12 valid joints count";
  EXPECT_NEAR(0.09, p.torsoError, 1e-9);
  EXPECT_NEAR(p.jointError + p.torsoError, p.error, 1e-12);

  // The recording has frames 0 to 9, so cycle(40) would ask for frame 39 and gets frame 9.
  // Measuring frame 9 also overwrites the ignored joints set above.
  measureFrame(9);
  harness->fed<JointData>().joints[2].angle += 0.1f;
  EXPECT_NEAR(0.01 / 12, cycle(40).jointError, 1e-8) << "past the end the last frame is the reference";
}

TEST_F(EvaluatorTest, HeadingFromTheRecordingThenFromGroundTruth)
{
  // Recorded forward (1, 0, 0) in robot axes is (0, 0, -1) in the file.
  start("0 1 0 0 0 -1");
  measureFrame(1);
  // The torso turned by 0.5 rad about the vertical: the recorded heading corrects it.
  harness->fed<TorsoPose>().rotation = RotationMatrix().rotateZ(0.5);
  const std::string before = ModuleHarness::captureOutput([&] { cycle(2); });
  EXPECT_NEAR(0.0, harness->get<MoLePerformance>()->torsoError, 1e-12);
  EXPECT_EQ(std::string::npos, before.find("groundtruth")) << before;

  harness->fed<Groundtruth>().valid = true;
  // The robot's heading is 0 while the torso is still turned by 0.5 rad, so the turn is no longer
  // corrected and costs 0.5 * 0.5 = 0.25.
  harness->fed<RobotPose>().pose = Pose2D(0.0, 0.0, 0.0);
  const std::string after = ModuleHarness::captureOutput([&] { cycle(2); cycle(3); });
  // First and last position being equal means the notice came once in two cycles; the next check
  // rules out that both are npos.
  EXPECT_EQ(after.find("--- Using groundtruth ---"), after.rfind("--- Using groundtruth ---")) << after;
  EXPECT_NE(std::string::npos, after.find("--- Using groundtruth ---")) << after;
  EXPECT_NEAR(0.25, harness->get<MoLePerformance>()->torsoError, 1e-9) << "now the robot's heading counts";
}

TEST_F(EvaluatorTest, NeitherTruthNorRecordedForwardIsReported)
{
  // The default tail holds only the upright vector and ground truth is off, so no source for the
  // heading is left.
  start();
  measureFrame(1);
  const std::string output = ModuleHarness::captureOutput([&] { cycle(2); });
  EXPECT_NE(std::string::npos, output.find("ERROR: no groundtruth -> reference forward vector required!")) << output;
}

namespace
{
// Runs the real log on fed errors, so the score of a trial follows from the numbers passed to
// trial(). The reader and the direct mapping supply the joint angles that end up in the saved
// motion.
class MoLeLogTest : public ::testing::Test
{
protected:
  void start(int frames, int extra)
  {
    n = frames;
    harness = std::make_unique<ModuleHarness>(
        mainProcessConfig({"MoLeFileReader MoLeAngleInput", "MoLeDirectMapping MoLeJointOutput", "MoLeLog"}));
    feed<FrameInfo, MoLeState, MoLePerformance>(*harness, fillDefaults);
    harness->fed<MoLeState>().extraFrames = extra;
    harness->writeFile("config/MoLeFileReader.cfg", "file=motion.txt\n");
    harness->writeFile("motion.txt", motionText(frames, recorded));
    // A line of another run, which has to survive when this run writes its own result.
    harness->writeFile("motion.txt_direct_results.log", "other_run_result  MSE 1.0000 (torso 0.5000, joints 0.5000)\n");
    harness->enableLog();
    harness->fed<MoLeState>().active = true;
    ASSERT_TRUE(harness->init());
  }

  void cycle()
  {
    harness->runCycles(1);
    // The clock moves after the cycle, so the first cycle still sees the default time. The step of
    // 20 is also the one passed to readMotionFile.
    advanceTime(*harness, 20);
  }

  // A trial whose frames score (joints, torso), except `badFrame` (error 2).
  std::string trial(double joints, double torso, int badFrame = -1)
  {
    MoLeState& state = harness->fed<MoLeState>();
    MoLePerformance& performance = harness->fed<MoLePerformance>();
    return ModuleHarness::captureOutput([&] {
      // newTrial is set for this one cycle only; the frames scored afterwards start at 1.
      state.trialRunning = state.newTrial = true;
      state.frame = 0;
      cycle();
      state.newTrial = false;
      // The trial runs on for extraFrames after the last recorded frame n - 1: start(10, 5) gives
      // frames 1 to 14.
      for(int frame = 1; frame <= n - 1 + state.extraFrames; ++frame)
      {
        const bool bad = frame == badFrame;
        state.frame = frame;
        performance.jointError = bad ? 1.0 : joints;
        performance.torsoError = bad ? 1.0 : torso;
        performance.error = performance.jointError + performance.torsoError;
        cycle();
      }
      // The log needs one more cycle to see that the trial has ended; the tests read its files
      // after that.
      state.trialRunning = false;
      state.frame = 0;
      cycle();
    });
  }

  // Name of the motion file saved by this run, cut at the first space of its result line, or empty
  // if nothing was saved.
  std::string resultName() const
  {
    const std::string results = harness->readFile("motion.txt_direct_results.log");
    const std::size_t at = results.find("motion.txt_direct_result_");
    return at == std::string::npos ? "" : results.substr(at, results.find(' ', at) - at);
  }

  int n = 0;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(MoLeLogTest, BestTrialIsSavedAsAMotionThatReadsBack)
{
  start(10, 5);
  const std::string first = trial(0.02, 0.01);
  EXPECT_NE(std::string::npos, first.find("[MoLeLog] Found new minimum, motion file saved!")) << first;
  EXPECT_NE(std::string::npos, first.find("WARNING: timestep varying, changed from 0 to 20")) << first;

  const std::string name = resultName();
  ASSERT_FALSE(name.empty());
  const std::string results = harness->readFile("motion.txt_direct_results.log");
  EXPECT_EQ(0u, results.find("other_run_result")) << "other runs' lines stay";
  EXPECT_NE(std::string::npos, results.find(name + "  MSE 0.0300 (torso 0.0100, joints 0.0200)  trials: 1  minutes: 0\n"))
      << results;

  std::vector<MotionFrame> replay;
  ASSERT_TRUE(readMotionFile(harness->workDir() + "/" + name, 20, replay));
  // Only 9 frames are saved although the trial ran to frame 14, so the extra frames are left out.
  // replay[0] is recorded frame 1, where joint 7 is at 8 degrees.
  ASSERT_EQ(std::size_t(n - 1), replay.size()) << "frames 1 .. n-1: the first cycle only starts the trial";
  for(int i = 0; i < n - 1; ++i)
    EXPECT_NEAR(recorded(i + 1, 7) * degree, replay[std::size_t(i)].joints[7].angle, 1e-6);

  // Swaps the two parts, so the total stays at 0.03 and only a strictly smaller one may count as a
  // new minimum. The trial is still counted, hence "trials: 3" after the next one.
  const std::string equal = trial(0.01, 0.02);
  EXPECT_EQ(std::string::npos, equal.find("Found new minimum")) << "an equal total is no improvement";
  const std::string better = trial(0.01, 0.01);
  EXPECT_NE(std::string::npos, better.find("Found new minimum"));
  const std::string after = harness->readFile("motion.txt_direct_results.log");
  EXPECT_EQ(2, lineCount(after)) << "this run's line replaced:\n" << after;
  EXPECT_NE(std::string::npos, after.find("MSE 0.0200 (torso 0.0100, joints 0.0100)  trials: 3"));

  const std::string errors = harness->readFile("motion.txt_direct_errors.log");
  EXPECT_EQ(4, lineCount(errors)) << "an empty line, then one per scored trial:\n" << errors;
  EXPECT_EQ('\n', errors[0]);
  EXPECT_NE(std::string::npos, errors.find("  0.020000 0.010000  0.020000 0.010000\n")) << errors;
}

TEST_F(MoLeLogTest, ErrorAboveThresholdScoresTheRestOfTheTrial)
{
  // The trial runs to frame 100 - 1 + 50 = 149. The bad frame 10 weighs 149 - 10 = 139 and the
  // nine frames before it weigh 1 each, 148 in total: (9 * 0.1 + 139 * 1.0) / 148 = 0.945270 for
  // joints and torso alike.
  start(100, 50);
  trial(0.1, 0.1, 10);
  const std::string errors = harness->readFile("motion.txt_direct_errors.log");
  // Frames 1 .. 9 at 0.1, frame 10 at 1.0 weighing 139 times.
  char expected[64];
  std::snprintf(expected, sizeof(expected), "  %f %f  ", (0.9 + 139.0) / 148.0, (0.9 + 139.0) / 148.0);
  EXPECT_NE(std::string::npos, errors.find(expected)) << expected << "\n" << errors;
  EXPECT_EQ(2, lineCount(errors));
}

TEST_F(MoLeLogTest, TrialsWithoutTorsoErrorAreNeverSaved)
{
  start(10, 5);
  // The total of 0.02 would be a first minimum, but a torso error of zero keeps the trial from
  // being saved. It is still scored: the error log gets its line after the empty one.
  trial(0.02, 0.0);
  EXPECT_TRUE(resultName().empty());
  EXPECT_EQ(2, lineCount(harness->readFile("motion.txt_direct_errors.log")));
}
