// The xNES learner module: offline fit, one trial per sample, result files.

#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>
#include <string>

#include "MotionLearnFeeds.h"
#include "modules/motionlearn/representations/MoLeJointOutput.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::ModuleHarness;

namespace
{
// Degrees, with a slope of 0, 1 or 2 per frame depending on the joint, so constant curves are
// fitted as well. Joint 4 at frame 5 is -14 + 5 = -9.
double curve(int frame, int joint) { return 2.0 * (joint - 11) + (joint % 3) * frame; }

constexpr int frames = 20;
// Frames scored after the end of the motion; together with the 20 above, a full trial has 30.
constexpr int extra = 10;

class MoLeXNESTest : public ::testing::Test
{
protected:
  // Runs the first cycle (the offline fit); returns what it printed.
  std::string start(const std::string& config = "")
  {
    harness = std::make_unique<ModuleHarness>(
        mainProcessConfig({"MoLeFileReader MoLeAngleInput", "MoLeXNES MoLeJointOutput"}));
    feed<FrameInfo, MoLeState, MoLePerformance>(*harness, fillDefaults);
    // Set before init and the first cycle, so the learner knows the full trial length from the
    // beginning.
    harness->fed<MoLeState>().extraFrames = extra;
    harness->writeFile("config/MoLeFileReader.cfg", "file=motion.txt\n");
    harness->writeFile("config/MoLeXNES.cfg", config);
    harness->writeFile("motion.txt", motionText(frames, curve));
    EXPECT_TRUE(harness->init());
    harness->fed<MoLeState>().active = true;
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  // One trial: its start, frames 1 .. N + E (or up to `last`) scored with
  // `error`, and a rest.
  void trial(double error, int last = frames + extra)
  {
    // The order matters: one cycle with newTrial at frame 0 and no valid score, then the scored
    // frames, then three cycles with the trial no longer running. That rest lets the learner close
    // the trial even when `last` ends it early.
    MoLeState& state = harness->fed<MoLeState>();
    MoLePerformance& performance = harness->fed<MoLePerformance>();
    state.trialRunning = state.newTrial = true;
    state.frame = 0;
    performance.valid = false;
    harness->runCycles(1);
    state.newTrial = false;
    performance.valid = true;
    performance.error = error;
    for(int frame = 1; frame <= last; ++frame)
    {
      state.frame = frame;
      harness->runCycles(1);
    }
    state.trialRunning = performance.valid = false;
    state.frame = 0;
    harness->runCycles(3);
  }

  // The end of the file name is not fixed, so the folder is searched for the known beginning. The
  // result is empty when nothing matches, which the tests use to show that no result has been
  // written yet.
  std::string resultFile() const
  {
    std::string found;
    if(DIR* dir = opendir(harness->workDir().c_str()))
    {
      while(const dirent* entry = readdir(dir))
        if(std::string(entry->d_name).rfind("motion.txt_xnes_sigm_8_12_result_me_", 0) == 0)
          found = entry->d_name;
      closedir(dir);
    }
    return found;
  }

  const MoLeJointOutput& output() const { return *harness->get<MoLeJointOutput>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(MoLeXNESTest, HeaderLinesAndTheSameFitOnEveryRun)
{
  const std::string first = start();
  // The sizes follow from 8 parameters per angle: 22 joints give 176 and the 12 learned ones give
  // 96, which is also the dimension of the search.
  for(const char* line : {"@@paramsPerAngle=8\n", "@@fitFn=sigm\n", "@@sigma=", "id: 21 \n", "@@ numParams=176\n",
                          "@@ numLearningParams=96 \n", "@@ dim=96\n", "-------------------------- \n"})
    EXPECT_NE(std::string::npos, first.find(line)) << line << "\n" << first;
  EXPECT_EQ(0u, first.find("0 \n")) << "the first sigmoid centre";
  EXPECT_EQ("xnes_sigm_8_12", output().mappingName);
  EXPECT_TRUE(output().active);
  // The function moves to frame 5 and runs a cycle before reading, as the output changes only in a
  // cycle. The expected -9 degrees are about -0.157 rad.
  EXPECT_NEAR(curve(5, 4) * 0.017453292519943295, [&] {
    harness->fed<MoLeState>().frame = 5;
    harness->runCycles(1);
    return output().joints[4].angle;
  }(), 0.01) << "an arm follows its offline fit";

  // Dropped first because start() would otherwise build the new harness while the old one still
  // exists.
  harness.reset();
  EXPECT_EQ(first, start()) << "the fits are seeded per joint";

  harness.reset();
  start("functionType=poly\nnumParams=5\n");
  EXPECT_EQ("xnes_poly_5_12", output().mappingName);
}

TEST_F(MoLeXNESTest, EveryTrialScoresOneSampleAndFiftyWriteTheResult)
{
  start();
  // No trial is running here, yet the output already shows the current sample. Looking at the same
  // joint and frame each time means that a difference can come only from the sample.
  harness->fed<MoLeState>().frame = 5;
  harness->runCycles(1);
  const float firstSample = output().joints[14].angle;
  trial(0.5);
  harness->fed<MoLeState>().frame = 5;
  harness->runCycles(1);
  const float secondSample = output().joints[14].angle;
  EXPECT_NE(firstSample, secondSample) << "the next trial plays the next sample";

  // Cut short after a few frames: the trial still closes when it stops running.
  trial(0.5, 8);
  harness->fed<MoLeState>().frame = 5;
  harness->runCycles(1);
  EXPECT_NE(secondSample, output().joints[14].angle);
  EXPECT_TRUE(resultFile().empty());

  // These are 47 trials, with errors from 0.02 to 0.48. With the two before them that makes 49,
  // and the next trial is the 50th, which completes the population.
  for(int i = 2; i < 49; ++i)
    trial(0.01 * i);
  EXPECT_TRUE(resultFile().empty()) << "49 trials do not complete a population";
  trial(0.2);
  const std::string name = resultFile();
  ASSERT_FALSE(name.empty());
  const std::string content = harness->readFile(name);
  int lines = 0;
  for(char c : content)
    lines += c == '\n';
  // One line per frame of the motion; the 10 extra frames are not written.
  EXPECT_EQ(frames, lines);
  EXPECT_EQ(0u, content.find("20   ")) << content.substr(0, 80);
  EXPECT_NE(std::string::npos, content.find("    ? ? ?\n"));
}
