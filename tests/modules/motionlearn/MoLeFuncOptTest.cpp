// The function-fitting learner module between the reader and the trial state.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MotionLearnFeeds.h"
#include "modules/motionlearn/MoLeFuncOpt.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::ModuleHarness;

namespace
{
// Degrees, linear in the frame so that a polynomial can follow it closely. Joint 3 starts at 2 *
// (3 - 11) = -16 and reaches -6.5 at frame 19.
double curve(int frame, int joint) { return 2.0 * (joint - 11) + 0.5 * frame; }

class MoLeFuncOptTest : public ::testing::Test
{
protected:
  static constexpr int frames = 20;

  // Runs the first cycle (the offline fit); returns what it printed.
  std::string start(const std::string& config, bool stateFolder = true)
  {
    // The reader turns motion.txt into the angle input that the learner fits, so both modules run
    // in the harness and only the trial state and the performance are fed.
    harness = std::make_unique<ModuleHarness>(
        mainProcessConfig({"MoLeFileReader MoLeAngleInput", "MoLeFuncOpt MoLeJointOutput"}));
    feed<FrameInfo, MoLeState, MoLePerformance>(*harness, fillDefaults);
    harness->writeFile("config/MoLeFileReader.cfg", "file=motion.txt\n");
    harness->writeFile("config/MoLeFuncOpt.cfg", config);
    harness->writeFile("motion.txt", motionText(frames, curve));
    // The file itself does not matter; writing it makes the kinect folder exist. Without the
    // folder the learner cannot save its state, which one test relies on.
    if(stateFolder)
      harness->writeFile("kinect/keep", "");
    harness->enableLog();
    EXPECT_TRUE(harness->init());
    // Set before the first cycle, since that cycle does the offline fit whose output is returned.
    harness->fed<MoLeState>().active = true;
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  // Cycles that each start a trial; returns what they printed.
  std::string startTrials(int count)
  {
    // A reference to the fed state, so changes take effect in the following cycles. newTrial stays
    // true throughout the run, which makes each cycle count as another trial start. Afterwards
    // only newTrial is cleared: the last trial is still running when the caller goes on.
    MoLeState& trial = harness->fed<MoLeState>();
    trial.trialRunning = trial.newTrial = true;
    trial.frame = 0;
    const std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(count); });
    trial.newTrial = false;
    return output;
  }

  const MoLeJointOutput& output() const { return *harness->get<MoLeJointOutput>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST(MoLeFuncOptModes, OptimiserTypes)
{
  // Names that are not known, the empty one included, fall back to 0, the same mode as cma.
  const std::pair<const char*, int> cases[] = {{"cma", 0},       {"pso", 1},        {"xnes", 2},
                                               {"clopt", 3},     {"cloptpso", 4},   {"cloptcmaes", 5},
                                               {"cloptxnes", 6}, {"anything", 0},   {"", 0}};
  for(const auto& c : cases)
    EXPECT_EQ(c.second, MoLeFuncOpt::modeOf(c.first)) << c.first;
}

TEST_F(MoLeFuncOptTest, DefaultsFitEveryJointThenSaveEveryHundredTrials)
{
  const std::string fit = start("");
  // Joints count from 0, so curve 21 belongs to the last of 22.
  EXPECT_NE(std::string::npos, fit.find("[MoLeFuncOpt] init motion curve 21  iter ")) << fit;
  EXPECT_TRUE(harness->fileExists("kinect/funcfitInit"));
  EXPECT_EQ("cma_poly5_12", output().mappingName);
  EXPECT_TRUE(output().active);
  EXPECT_FALSE(output().useSpeeds);
  // The curve is in degrees and the output in radians: -16 degrees are about -0.2793.
  EXPECT_NEAR(curve(0, 3) * 0.017453292519943295, output().joints[3].angle, 2e-3) << "an arm on its offline fit";

  // The trial count carries on between the calls: 99 starts, then the 100th that saves, then the
  // 101st that does not. The cycle with the offline fit is not counted.
  EXPECT_EQ(std::string::npos, startTrials(99).find("trials done")) << "the 99th trial start saves nothing";
  EXPECT_FALSE(harness->fileExists("kinect/funcfit"));
  const std::string hundredth = startTrials(1);
  EXPECT_NE(std::string::npos, hundredth.find("[MoLeFuncOpt] 100 trials done. state saved.")) << hundredth;
  EXPECT_TRUE(harness->fileExists("kinect/funcfit"));
  EXPECT_FALSE(harness->readFile("motion.txt_cma_poly5_resume").empty()) << "the CMA-ES stage's resume record";
  EXPECT_EQ(std::string::npos, startTrials(1).find("trials done")) << "nor does the 101st";

  // Frames run from 0 to 19, so 30 lies past the end and has to give the same angle as 19.
  // newTrial is off, so both cycles play the same trial and the angles can be compared exactly.
  harness->fed<MoLeState>().frame = frames + 10;
  harness->runCycles(1);
  const float past = output().joints[15].angle;
  harness->fed<MoLeState>().frame = frames - 1;
  harness->runCycles(1);
  EXPECT_EQ(past, output().joints[15].angle) << "past the end the last frame";
}

TEST_F(MoLeFuncOptTest, BadTrialsAskToAbort)
{
  start("functionType=sigm\noptType=xnes\n");
  EXPECT_EQ("xnes_sigm8_12", output().mappingName);
  startTrials(1);
  harness->fed<MoLePerformance>().valid = true;
  // An error of 1.0 in each scored frame is ten times the 0.1 that a stage mean may reach.
  harness->fed<MoLePerformance>().error = 1.0;
  // The check comes before the cycle, so it sees the result of the previous frame. The request is
  // thus still absent after frame 43 and appears only with the cycle for frame 44, the last one of
  // the loop.
  for(int frame = 1; frame <= frames + 24; ++frame)
  {
    EXPECT_FALSE(output().abortTrial) << frame;
    harness->fed<MoLeState>().frame = frame;
    harness->runCycles(1);
  }
  EXPECT_TRUE(output().abortTrial) << "a stage mean above 0.1";
}

TEST_F(MoLeFuncOptTest, MissingStateFolderIsReported)
{
  // The missing folder costs only the saved state: the fit still gives a usable mapping and the
  // trials go on.
  const std::string fit = start("functionType=\n", false);
  EXPECT_NE(std::string::npos, fit.find("Could not write kinect/funcfitInit")) << fit;
  EXPECT_EQ("cma_poly5_12", output().mappingName) << "any other function type fits polynomials";
  // The count reaches 100 as usual, but the message must name the failed write in place of the
  // success text.
  const std::string hundredth = startTrials(100);
  EXPECT_NE(std::string::npos, hundredth.find("[MoLeFuncOpt] 100 trials done. Could not write kinect/funcfit!"))
      << hundredth;
  EXPECT_EQ(std::string::npos, hundredth.find("state saved.")) << hundredth;
}
