// The robot's microphones, buttons and speech are stood in for: the spectra
// and buttons come from the tools' input stand-in, "say" is a script on the
// PATH that writes its words to a file.

#include "ToolsFeeds.h"

#include "modules/tools/FreqSampleTool.h"
#include "modules/tools/representations/LedRequest.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
// Runs the recorder in a harness with its own work directory, where the recording "freqData", the
// renamed copies and the spoken words end up. Inputs set by a test stay as they are until it
// changes them.
class FreqSampleToolTest : public ::testing::Test
{
protected:
  // init() is left to the tests, because one of them must put an earlier recording in place before
  // the tool starts.
  void SetUp() override
  {
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    harness = std::make_unique<ModuleHarness>(processConfig({"FreqSampleTool LedRequest"}));
    feed<FrameInfo, ButtonState, JoystickData, JointData, MicFrequencies>(*harness, fillDefaults);
    harness->writeFile("bin/say", "#!/bin/sh\necho \"$@\" >> '" + harness->workDir() + "/said.txt'\n");
    // The script must be executable to be found as a command.
    chmod((harness->workDir() + "/bin/say").c_str(), 0755);
    // The script's directory goes in front, so this "say" is found before one installed on the
    // machine. The old path stays behind it because the script and other commands may need it.
    setenv("PATH", (harness->workDir() + "/bin:" + savedPath).c_str(), 1);
  }

  void TearDown() override
  {
    // The harness goes first, so the tool shuts down while the replaced PATH still applies. PATH
    // belongs to the whole process and would otherwise carry over into later tests.
    harness.reset();
    setenv("PATH", savedPath.c_str(), 1);
  }

  // Runs one cycle and returns what it printed. The clock moves on afterwards, so successive
  // cycles are 20 ms apart.
  std::string cycle()
  {
    const std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    advanceTime(*harness, 20);
    return output;
  }

  /** Sets a joystick button's pressed or released flag for the next cycle, as a cycle with events does. */
  void joystickEvent(int button, bool pressed)
  {
    JoystickData& joystick = harness->fed<JoystickData>();
    joystick.connected = true;
    joystick.changed = true;
    // The flags of an earlier event are cleared, so that exactly one button has an event in the
    // coming cycle.
    for(int b = 0; b < JoystickDataRecord::numOfButtons; ++b)
      joystick.pressed[b] = joystick.released[b] = false;
    joystick.pressed[button] = pressed;
    joystick.released[button] = !pressed;
  }
  // Leaves the pressed and released flags standing and withdraws just the mark that they are new,
  // so the tool must not act on them again.
  void noJoystickEvent() { harness->fed<JoystickData>().changed = false; }

  // Names in the work directory that begin with the prefix, in the order the directory gives them.
  // "freqData_" finds the renamed recordings but not the current "freqData".
  std::vector<std::string> files(const std::string& prefix) const
  {
    std::vector<std::string> names;
    if(DIR* dir = opendir(harness->workDir().c_str()))
    {
      while(dirent* entry = readdir(dir))
        if(std::string(entry->d_name).rfind(prefix, 0) == 0)
          names.push_back(entry->d_name);
      closedir(dir);
    }
    return names;
  }

  std::vector<FreqSamples::Sample> recorded() const
  {
    return FreqSamples::load((harness->workDir() + "/freqData").c_str());
  }

  const LedRequest& leds() { return *harness->get<LedRequest>(); }

  std::unique_ptr<ModuleHarness> harness;
  std::string savedPath;
};
} // namespace

TEST_F(FreqSampleToolTest, FootBumpersChooseTheLabelAndRecordWhileHeld)
{
  ASSERT_TRUE(harness->init());
  setMicSize(*harness, 3);
  harness->fed<ButtonState>().leftFootRight = true;
  cycle();
  // This bumper has chosen label 1, shown in red; label 0 is shown in green, as the joystick test
  // checks.
  EXPECT_FLOAT_EQ(leds().colors[8].red, 1.f);
  EXPECT_FLOAT_EQ(leds().colors[15].green, 0.f);
  EXPECT_FLOAT_EQ(leds().colors[0].red, 0.f);
  harness->fed<ButtonState>().leftFootRight = false;

  harness->fed<ButtonState>().rightFootLeft = true;
  std::string output = cycle();
  // The time counts from the start of the recording: this is already the second cycle, yet it
  // records time 0.
  EXPECT_EQ(output, "FREQREC  start\nFREQREC  target 1  time 0  size 3\n");
  EXPECT_FLOAT_EQ(leds().colors[0].blue, 1.f);
  setMicSize(*harness, 0); // a new size changes the count of the following records
  output = cycle();
  EXPECT_EQ(output, "FREQREC  target 1  time 20  size 0\n");
  harness->fed<ButtonState>().rightFootLeft = false;
  output = cycle();
  // A record of size 0 counts like the others, hence 2. The cycle of the release adds none.
  EXPECT_EQ(output, "FREQREC  stop\nFREQREC  count  target 0: 0   target 1: 2\n");
  EXPECT_FLOAT_EQ(leds().colors[7].green, 0.f);

  const std::string shutdown = ModuleHarness::captureOutput([&] { harness->stop(); });
  // Two records with one sample for each of the 4 channels make 8.
  EXPECT_EQ(shutdown, "samples loaded: 8\n");
  const std::vector<FreqSamples::Sample> samples = recorded();
  ASSERT_EQ(samples.size(), 8u);
  for(int c = 0; c < 4; ++c)
  {
    const FreqSamples::SampleHeader& h = samples[static_cast<std::size_t>(c)].header;
    EXPECT_EQ(h.channel, c);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(h.target, 1);
    EXPECT_EQ(h.time, 0);
    // The fed spectrum holds 100 * channel + index, so a mixed-up channel or position would show.
    EXPECT_EQ(samples[static_cast<std::size_t>(c)].values, (std::vector<double>{100.0 * c, 100.0 * c + 1, 100.0 * c + 2}));
  }
  // Samples 4 to 7 belong to the second record: headers without values.
  EXPECT_EQ(samples[4].header.count, 0);
  EXPECT_EQ(samples[7].header.time, 20);
}

TEST_F(FreqSampleToolTest, WithAJoystickTheButtonsDriveTheRecorder)
{
  ASSERT_TRUE(harness->init());
  setMicSize(*harness, 2);
  // Connected: the foot bumpers do nothing.
  harness->fed<JoystickData>().connected = true;
  harness->fed<ButtonState>().rightFootRight = true;
  harness->fed<ButtonState>().leftFootRight = true;
  // Without a joystick these two bumpers would choose a label and record; here nothing may be
  // printed.
  EXPECT_EQ(cycle(), "");
  EXPECT_FLOAT_EQ(leds().colors[8].green, 1.f);

  joystickEvent(5, true);
  EXPECT_EQ(cycle(), "FREQREC  start\nFREQREC  target 0  time 0  size 2\n");
  noJoystickEvent();
  cycle();
  cycle();
  joystickEvent(5, false);
  // The cycle of the press and the two cycles without an event each record once; the release ends
  // it at 3.
  EXPECT_EQ(cycle(), "FREQREC  stop\nFREQREC  count  target 0: 3   target 1: 0\n");

  // Button 3 speaks the count of the current label.
  joystickEvent(3, true);
  cycle();
  joystickEvent(2, true);
  cycle();
  joystickEvent(3, true);
  cycle();
  std::ifstream said(harness->workDir() + "/said.txt");
  std::vector<std::string> words;
  for(std::string line; std::getline(said, line);)
    words.push_back(line);
  // The first word is the count of label 0. Button 2 then changed the label, and label 1 has no
  // records yet.
  EXPECT_EQ(words, (std::vector<std::string>{"3", "0"}));
  EXPECT_FLOAT_EQ(leds().colors[12].red, 1.f);

  // Button 4 saves under a time-stamped name and starts an empty file.
  joystickEvent(4, true);
  EXPECT_EQ(cycle(), "FREQREC  reset\n");
  EXPECT_EQ(files("freqData_").size(), 1u);
  EXPECT_TRUE(recorded().empty());
}

TEST_F(FreqSampleToolTest, AnEarlierRecordingIsKeptAtStart)
{
  harness->writeFile("freqData", "earlier recording");
  std::string output = ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  const std::vector<std::string> kept = files("freqData_");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(harness->readFile(kept[0]), "earlier recording");
  EXPECT_EQ(kept[0].substr(kept[0].size() - 5), "_kept") << kept[0]; // apart from what a save names
  EXPECT_NE(output.find("FREQREC  previous recording kept as freqData_"), std::string::npos) << output;
  // The old content has moved to the kept file, so the new recording begins empty.
  EXPECT_EQ(harness->readFile("freqData"), "");
}

TEST_F(FreqSampleToolTest, ReadingBackStopsAtAnotherVersion)
{
  ASSERT_TRUE(harness->init());
  // Stopped first, so that the tool is done with its own recording before the test replaces the
  // file.
  harness->stop();
  FreqSamples::SampleHeader header;
  header.version = 0;
  header.count = 1;
  std::string bytes(reinterpret_cast<const char*>(&header), sizeof(header));
  const double value = 2.5;
  bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
  // The second header has a foreign version and no values behind it. Reading must stop there and
  // still return the complete sample before it.
  header.version = 7;
  bytes.append(reinterpret_cast<const char*>(&header), sizeof(header));
  harness->writeFile("freqData", bytes);
  std::vector<FreqSamples::Sample> samples;
  const std::string output = ModuleHarness::captureOutput(
    [&] { samples = FreqSamples::load((harness->workDir() + "/freqData").c_str()); });
  EXPECT_EQ(output, "Error loading samples: file version 7, required version 0\n");
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].values, std::vector<double>{2.5});
}
