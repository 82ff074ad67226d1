/*
 * Writes labelled microphone frequencies to a binary file and can read them back. While idle,
 * idleCycle handles save, reset, label and start; while recording, recordCycle appends one record
 * per channel until the stop. The member sample is one buffer reused for all records, and a null
 * file means that nothing is written. The file is opened by the constructor, reopened empty after
 * a save or reset, and closed by the destructor.
 */
#include "modules/tools/FreqSampleTool.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "framework/Controller.h"
#include "framework/DebugRegistry.h"
#include "framework/Logging.h"

namespace
{
// Joystick buttons of the recorder (device numbers).
constexpr int targetZeroButton = 1;
constexpr int targetOneButton = 2;
constexpr int tellCountButton = 3;
constexpr int saveButton = 4;
constexpr int recordButton = 5;
constexpr int resetButton = 8;

constexpr const char* saveCommand = "mv freqData freqData_`date +%Y%m%d_%H%M%S`; say saved";
constexpr const char* resetCommand = "say reset";

constexpr int numOfRecordingLeds = 8; // colour LEDs 0..7 show recording
constexpr int numOfTargetLeds = 8;    // colour LEDs 8..15 show the label

/**
 * Moves a non-empty recording out of the way before the file is emptied, so
 * that starting the program never loses one. The name is that of a save with
 * "_kept" added, which a save in the same second cannot overwrite. False when
 * it is still there (then it must not be emptied).
 */
bool keepPreviousRecording(const char* path)
{
  const std::string file = Controller::filePath(path);
  struct stat status;
  // A missing or empty file holds nothing to keep, so it may be opened for writing at once.
  if(stat(file.c_str(), &status) != 0 || status.st_size == 0)
    return true;
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local;
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof(stamp), "%Y%m%d_%H%M%S", &local);
  char name[96];
  std::snprintf(name, sizeof(name), "%s_%s_kept", path, stamp);
  // A name already taken gets a number: after "_kept" come "_kept1", "_kept2" and so on.
  for(int i = 1; i < 100 && stat(Controller::filePath(name).c_str(), &status) == 0; ++i)
    std::snprintf(name, sizeof(name), "%s_%s_kept%d", path, stamp, i);
  if(std::rename(file.c_str(), Controller::filePath(name).c_str()) == 0)
  {
    logging::info("FREQREC  previous recording kept as %s\n", name);
    return true;
  }
  logging::info("FREQREC  cannot move the previous recording %s aside; nothing is recorded\n", path);
  return false;
}
} // namespace

namespace FreqSamples
{
std::vector<Sample> load(const char* path)
{
  std::vector<Sample> samples;
  std::FILE* in = std::fopen(Controller::filePath(path).c_str(), "rb");
  if(!in)
    return samples;
  Sample sample;
  // Ends at the end of the file and also at a head that is cut short.
  while(std::fread(&sample.header, sizeof(SampleHeader), 1, in) == 1)
  {
    // The layout after a head of another version is unknown, so reading cannot go on behind it;
    // the records read so far are still returned.
    if(sample.header.version != fileVersion)
    {
      logging::info("Error loading samples: file version %d, required version %d\n", sample.header.version, fileVersion);
      break;
    }
    // A count the file cannot hold is cut to what is there.
    sample.values.clear();
    double value;
    for(int i = 0; i < sample.header.count && std::fread(&value, sizeof(value), 1, in) == 1; ++i)
      sample.values.push_back(value);
    // In a record cut short header.count keeps the number from the file, so values.size() tells
    // how many doubles are really there.
    samples.push_back(sample);
  }
  std::fclose(in);
  return samples;
}
} // namespace FreqSamples

FreqSampleTool::FreqSampleTool()
{
  if(keepPreviousRecording(dataFile))
    openDataFile();
}

FreqSampleTool::~FreqSampleTool()
{
  // Closing writes out the buffered records; only then does the load below see them all.
  if(file)
    std::fclose(file);
  file = nullptr;
  sample.values.clear();
  logging::info("samples loaded: %d\n", static_cast<int>(FreqSamples::load(dataFile).size()));
}

void FreqSampleTool::openDataFile()
{
  // Mode "wb" empties an existing file, so whatever is to be kept must have been moved before this
  // call.
  file = std::fopen(Controller::filePath(dataFile).c_str(), "wb");
  if(!file)
    logging::info("FREQREC  cannot open %s; nothing is recorded\n", dataFile);
}

void FreqSampleTool::runCommand(const char* command) const
{
  // The save moves the data file by its relative name: run it where the file is.
  const std::string folder = Controller::filePath(".");
  // With "&&" the command does not run in the wrong folder when the change of folder fails.
  const std::string line = folder == "." ? std::string(command) : "cd '" + folder + "' && " + command;
  // The call waits for the shell to finish. A save relies on this: the old file has its new name
  // before openDataFile creates the next one. It also means that speech holds up the cycle.
  if(std::system(line.c_str()) == -1)
    return; // speech and the move are feedback only
}

bool FreqSampleTool::idleCycle()
{
  const JoystickData& joystick = *getJoystickData();
  const ButtonState& buttons = *getButtonState();
  const bool save = getDebugRequest("freqsave") || joystick.pressed[saveButton];
  const bool reset = getDebugRequest("freqreset") || joystick.pressed[resetButton];
  // Both ways end with an empty file and zero counts; when both are asked for, the save wins.
  if(save || reset)
  {
    // Closed first so that the buffered records are in the file when it is moved.
    if(file)
      std::fclose(file);
    file = nullptr;
    runCommand(save ? saveCommand : resetCommand);
    openDataFile();
    counts[0] = counts[1] = 0;
    logging::info("FREQREC  reset\n");
  }
  // The bumpers choose only without a joystick. With both sides pressed the label is 1, because it
  // is set last.
  if(!joystick.connected)
  {
    if(buttons.leftFootLeft)
      target = 0;
    if(buttons.leftFootRight)
      target = 1;
  }
  if(joystick.pressed[targetZeroButton])
    target = 0;
  if(joystick.pressed[targetOneButton])
    target = 1;
  if(joystick.pressed[tellCountButton])
  {
    char command[32];
    std::snprintf(command, sizeof(command), "say %d", counts[target]);
    runCommand(command);
  }
  const bool start = joystick.pressed[recordButton] ||
                     (!joystick.connected && (buttons.rightFootLeft || buttons.rightFootRight));
  if(!start)
    return false;
  logging::info("FREQREC  start\n");
  recording = true;
  startTime = getFrameInfo()->timeMs;
  return true;
}

bool FreqSampleTool::recordCycle()
{
  const JoystickData& joystick = *getJoystickData();
  const ButtonState& buttons = *getButtonState();
  // Without a joystick the recording lasts as long as a right bumper is pressed, so unplugging the
  // joystick also stops it unless one is held. With a joystick it is the release of the record
  // button that stops it.
  if((!joystick.connected && !buttons.rightFootLeft && !buttons.rightFootRight) ||
     (joystick.changed && joystick.released[recordButton]))
  {
    logging::info("FREQREC  stop\n");
    logging::info("FREQREC  count  target 0: %d   target 1: %d\n", counts[0], counts[1]);
    recording = false;
    return false;
  }
  const MicFrequencies& mic = *getMicFrequencies();
  // Keeps header.count equal to the number of values, which the file format needs: a reader finds
  // the next head only by that count.
  if(mic.size != sample.header.count)
  {
    sample.header.count = mic.size;
    sample.values.assign(static_cast<std::size_t>(mic.size), 0.0);
  }
  sample.header.time = getFrameInfo()->timeMs - startTime;
  sample.header.target = target;
  logging::info("FREQREC  target %d  time %d  size %d\n", target, sample.header.time, sample.header.count);
  for(int channel = 0; channel < MicFrequencies::numOfChannels; ++channel)
  {
    sample.header.channel = channel;
    const std::vector<double>& values = mic.channels[static_cast<std::size_t>(channel)];
    // A channel with fewer values is filled up with zeros, and extra ones are dropped, so the
    // record has the promised length.
    for(std::size_t i = 0; i < sample.values.size(); ++i)
      sample.values[i] = i < values.size() ? values[i] : 0.0;
    if(file)
    {
      // With 100 values a record takes 32 + 800 = 832 bytes.
      std::fwrite(&sample.header, sizeof(sample.header), 1, file);
      std::fwrite(sample.values.data(), sizeof(double), sample.values.size(), file);
    }
  }
  // Counts once per cycle, not once per channel.
  ++counts[target];
  return true;
}

void FreqSampleTool::execute()
{
  // The cycle that starts a recording also records, with time 0. During a recording idleCycle is
  // not called, so label, save and reset wait until it stops.
  if(!recording && !idleCycle())
    return;
  recordCycle();
}

void FreqSampleTool::update(LedRequest& ledRequest)
{
  const float recordingLevel = recording ? 1.f : 0.f;
  for(int i = 0; i < numOfRecordingLeds; ++i)
  {
    LedColor& color = ledRequest.colors[static_cast<std::size_t>(i)];
    color.red = color.green = color.blue = recordingLevel;
  }
  // Label 0 shows green, label 1 red.
  LedColor targetColor;
  if(target == 0)
    targetColor.green = 1.f;
  else if(target == 1)
    targetColor.red = 1.f;
  for(int i = 0; i < numOfTargetLeds; ++i)
    ledRequest.colors[static_cast<std::size_t>(numOfRecordingLeds + i)] = targetColor;
}

MAKE_MODULE(FreqSampleTool)
