#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/Module.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/JoystickData.h"
#include "modules/tools/representations/LedRequest.h"
#include "modules/tools/representations/MicFrequencies.h"

MODULE(FreqSampleTool)
  REQUIRES(FrameInfo)
  REQUIRES(ButtonState)
  REQUIRES(JoystickData)
  REQUIRES(MicFrequencies)
  PROVIDES(LedRequest)
END_MODULE

namespace FreqSamples
{
/** The 32-byte head of a record of the file "freqData"; `count` doubles follow it. */
struct SampleHeader
{
  std::uint64_t reserved = 0; // readers skip it
  std::int32_t version = 0;
  std::int32_t time = 0;      // ms since the recording started
  std::int32_t channel = 0;   // microphone 0..3
  std::int32_t count = 0;     // doubles that follow
  std::int32_t target = -1;   // label 0 or 1
  std::int32_t padding = 0;
};
static_assert(sizeof(SampleHeader) == 32, "the record head of freqData is 32 bytes");

struct Sample
{
  SampleHeader header;
  std::vector<double> values;
};

constexpr std::int32_t fileVersion = 0;

/** Reads the records of a file; messages as the recorder prints them. */
std::vector<Sample> load(const char* path);
} // namespace FreqSamples

/**
 * Records labelled microphone data on the robot. While recording, every cycle
 * appends one record per microphone to "freqData" with the current label
 * (target 0 or 1). Driven by the joystick (buttons 1 and 2 choose the label,
 * 5 records while held, 3 speaks the count, 4 saves, 8 resets) or, with no
 * joystick connected, by the foot bumpers (left foot chooses, right foot
 * records). The LEDs show the recording state and the label.
 */
class FreqSampleTool : public FreqSampleToolBase
{
public:
  static constexpr const char* dataFile = "freqData";

  FreqSampleTool();
  ~FreqSampleTool() override;

  void execute() override;
  void update(LedRequest& ledRequest) override;

private:
  /** Opens "freqData" empty. */
  void openDataFile();
  /** Save, reset, label choice and recording start; true when recording starts in this cycle. */
  bool idleCycle();
  /** Appends this cycle's records; false when the recording stopped instead. */
  bool recordCycle();
  void runCommand(const char* command) const;

  std::FILE* file = nullptr;
  FreqSamples::Sample sample;
  bool recording = false;
  int startTime = 0; // ms
  int target = 0;
  int counts[2] = {0, 0}; // recorded cycles per target since the last reset
};
