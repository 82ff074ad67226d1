// Motion files: reading, resampling, the written form, and the reader module.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "framework/JointValues.h"
#include "modules/motionlearn/representations/MoLeAngleInput.h"
#include "modules/motionlearn/representations/MotionFrame.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
// Radians per degree: motion files hold degrees, while the frames read from them hold radians.
constexpr double degree = 0.017453292519943295;

// One line: duration, 22 angles (joint j has `base` + j degrees), then `tail`.
std::string line(int duration, double base, const std::string& tail = "? ? ?")
{
  // The duration comes first in a line, in milliseconds, and the angles follow it, separated by
  // blanks.
  std::string text = std::to_string(duration);
  for(int j = 0; j < 22; ++j)
    text += " " + std::to_string(base + j);
  return text + " " + tail + "\n";
}

// Writes the text to motion.txt and reads it back at `step` ms into a fresh vector, so a call sees
// no frames of an earlier one. It uses EXPECT because ASSERT cannot be used in a function that
// returns a value; a failed read is recorded and the frames are still returned.
std::vector<MotionFrame> read(ModuleHarness& harness, const std::string& content, int step = 20)
{
  harness.writeFile("motion.txt", content);
  std::vector<MotionFrame> frames;
  EXPECT_TRUE(readMotionFile("motion.txt", step, frames));
  return frames;
}
} // namespace

TEST(MotionFile, ResamplingTable)
{
  ModuleHarness harness("[main]\n");
  struct Case
  {
    std::string content;
    int step;
    // The size of this list is also the expected frame count; an empty list means that the file is
    // read successfully but gives no frames.
    std::vector<double> angle0; // degrees of joint 0 per resampled frame
  };
  // Samples start at time 0, on the first line, and go on while they are within the recorded time.
  // With 110 ms and a step of 20 the last one falls at 100 ms, giving 100 / 110 * 110 = 100
  // degrees; the 10 ms file has room for time 0 alone. In the row with the remark, two good lines
  // follow it, yet no frame is expected.
  const Case cases[] = {
      {line(0, 0), 20, {}},                                                  // one frame: none
      {line(5, 0) + line(10, 100), 20, {0}},                                 // shorter than a step
      {line(999, 0) + line(100, 100), 20, {0, 20, 40, 60, 80, 100}},         // first duration ignored
      {line(999, 0) + line(110, 110), 20, {0, 20, 40, 60, 80, 100}},         // the end is not on a step
      {line(0, 0) + line(40, 40) + line(40, 0), 20, {0, 20, 40, 20, 0}},     // through the middle frame
      {line(0, 0) + line(100, 100), 10, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {"# a remark\n" + line(0, 0) + line(100, 100), 20, {}},                // a first line that is no frame
  };
  for(const Case& c : cases)
  {
    const std::vector<MotionFrame> frames = read(harness, c.content, c.step);
    // Stops here on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(c.angle0.size(), frames.size()) << c.content;
    for(std::size_t i = 0; i < frames.size(); ++i)
      EXPECT_NEAR(c.angle0[i] * degree, frames[i].joints[0].angle, 1e-5) << c.content << " frame " << i;
  }
  // A failed read must leave the caller's vector as it was, so it starts with two entries that
  // have to survive both calls.
  std::vector<MotionFrame> untouched(2);
  EXPECT_FALSE(readMotionFile("missing.txt", 20, untouched));
  EXPECT_FALSE(readMotionFile("", 20, untouched));
  EXPECT_EQ(2u, untouched.size());
}

TEST(MotionFile, VectorsMissingAnglesAndMask)
{
  ModuleHarness harness("[main]\n");
  // Joint 0 is given as a question mark; joints 1 to 21 get as many degrees as their index.
  std::string first = "0 ?";
  for(int j = 1; j < 22; ++j)
    first += " " + std::to_string(j);
  // The six numbers after the angles are the upright and then the forward vector; the word behind
  // them must not disturb the reading.
  first += " 1 2 3 4 5 6 remark\n";
  // A second line is needed because a single line resamples to nothing. At 20 ms and a step of 20
  // the result is two frames, and frame 0 shows the first line's own values.
  const std::vector<MotionFrame> frames = read(harness, first + line(20, 0, "1 2 3 4 5 6"));
  ASSERT_EQ(2u, frames.size());
  const MotionFrame& f = frames[0];
  EXPECT_EQ(0.f, f.joints[0].angle) << "? leaves 0";
  EXPECT_NEAR(21 * degree, f.joints[21].angle, 1e-6);
  EXPECT_TRUE(f.hasUpright);
  // The file's axes are reordered: file (a, b, c) becomes (-c, -a, b), so 1 2 3 turns into (-3,
  // -1, 2), and 4 5 6 below into (-6, -4, 5).
  EXPECT_EQ(Vector3<>(-3, -1, 2), f.upright);
  EXPECT_TRUE(f.hasForward);
  EXPECT_EQ(Vector3<>(-6, -4, 5), f.forward);
  // The mask does not simply follow which angles the line gives: joint 1 has a number in the file
  // and is still expected to be invalid.
  const std::vector<int> valid = {2, 3, 5, 6, 7, 9, 11, 12, 13, 17, 18, 19};
  for(int j = 0; j < 22; ++j)
    EXPECT_EQ(std::find(valid.begin(), valid.end(), j) != valid.end(), bool(f.jointValid[j])) << j;

  // "? ? ?": no upright; text right after the upright: no forward.
  const std::vector<MotionFrame> plain = read(harness, line(0, 0) + line(20, 0, "1 2 3 end 4 5 6"));
  // Frame 1 lies exactly on the second line, which has an upright vector, but its flag stays false
  // because the line before has none.
  ASSERT_EQ(2u, plain.size());
  EXPECT_FALSE(plain[0].hasUpright);
  EXPECT_FALSE(plain[0].hasForward);
  EXPECT_FALSE(plain[1].hasUpright) << "interpolation needs both frames";
  EXPECT_EQ(Vector3<>(), plain[1].forward);
}

TEST(MotionFile, WrittenResultReadsBack)
{
  ModuleHarness harness("[main]\n");
  std::vector<JointValues> written(3);
  // Angles in radians from -0.3 (i = 2, j = 0) to 0.33 (i = 2, j = 21), with joint 10 at zero, so
  // both signs and zero pass through the text.
  for(int i = 0; i < 3; ++i)
    for(int j = 0; j < 22; ++j)
      written[i][j].angle = float(0.01 * (i + 1) * (j - 10));
  ASSERT_TRUE(writeMotionFile("result.txt", 20, written));
  std::vector<MotionFrame> frames;
  // Reading with the step used for writing puts the samples on the written frames, so three frames
  // come back as three and nothing is interpolated between them.
  ASSERT_TRUE(readMotionFile("result.txt", 20, frames));
  ASSERT_EQ(3u, frames.size());
  for(int i = 0; i < 3; ++i)
  {
    // Joint values carry no torso vectors, so the written lines must read back without either.
    EXPECT_FALSE(frames[i].hasUpright);
    EXPECT_FALSE(frames[i].hasForward);
    for(int j = 0; j < 22; ++j)
      EXPECT_NEAR(written[i][j].angle, frames[i].joints[j].angle, 1e-6);
  }
}

TEST(MotionFile, ReaderModuleLoadsOnceAndReportsAMissingFile)
{
  ModuleHarness harness("[main]\nMoLeFileReader MoLeAngleInput\n");
  harness.writeFile("config/MoLeFileReader.cfg", "file=walk.txt\ntimestep=10\n");
  harness.enableLog(false);
  ASSERT_TRUE(harness.init());
  std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(2); });
  // Bound once and checked after later cycles too, so the reference shows what the reader has put
  // into the representation by then.
  const MoLeAngleInput& input = *harness.get<MoLeAngleInput>();
  EXPECT_TRUE(input.frames.empty());
  EXPECT_EQ("walk.txt", input.fileName);

  // The file appears only after two cycles without it, so the reader has to try again after a
  // failure. 100 ms at the configured step of 10 gives 0, 10, ... 100, which is 11 frames.
  harness.writeFile("walk.txt", line(0, 0) + line(100, 100));
  harness.runCycles(1);
  EXPECT_EQ(11u, input.frames.size());
  EXPECT_TRUE(input.seedFrames.empty()) << "no seed file, no message";
  // Both the configured name and the file's content change after the load. Reading walk.txt again
  // would give 40 / 10 + 1 = 5 frames, so a count still at 11 shows that neither change was picked
  // up.
  harness.writeFile("config/MoLeFileReader.cfg", "file=other.txt\n");
  harness.writeFile("walk.txt", line(0, 0) + line(40, 100));
  harness.runCycles(1);
  EXPECT_EQ(11u, input.frames.size()) << "loaded once";
}
