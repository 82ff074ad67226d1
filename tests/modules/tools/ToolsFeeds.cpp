/*
 * Presets the fed inputs of a test harness and supplies two text helpers for tests. fillDefaults
 * writes just to representations the harness already feeds, so one callback serves tests with
 * different input sets, while setFieldLength and setMicSize take theirs as fed.
 */
#include "ToolsFeeds.h"

#include <fstream>

namespace toolstest
{
void fillDefaults(ModuleHarness& harness)
{
  if(harness.fedIfSet<FrameInfo>())
    setTime(harness, 10000);
  if(harness.fedIfSet<FieldDimensions>())
    setFieldLength(harness, 30.f);
  if(Gamestate* gamestate = harness.fedIfSet<Gamestate>())
    gamestate->playmodeInt = beforeKickOff;
  if(PlayerInfo* player = harness.fedIfSet<PlayerInfo>())
    player->unum = 3;
}

void setFieldLength(ModuleHarness& harness, float length)
{
  FieldDimensions& field = harness.fed<FieldDimensions>();
  field.fieldLength = length;
  field.halfFieldLength = length / 2.f;
}

void setMicSize(ModuleHarness& harness, int size)
{
  MicFrequencies& frequencies = harness.fed<MicFrequencies>();
  frequencies.size = size;
  // Values stay distinct across channels while size is at most 100: channel 2, value 3 is 203.
  for(int c = 0; c < MicFrequencies::numOfChannels; ++c)
  {
    std::vector<double>& channel = frequencies.channels[static_cast<std::size_t>(c)];
    channel.resize(static_cast<std::size_t>(size));
    for(int i = 0; i < size; ++i)
      channel[static_cast<std::size_t>(i)] = 100.0 * c + i;
  }
}

std::string processConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  // An empty entry adds no line, so a test can pass an empty string where it has nothing to
  // configure.
  for(const std::string& line : lines)
    if(!line.empty())
      text += line + "\n";
  return text;
}

std::vector<std::string> fileLines(const std::string& path)
{
  std::vector<std::string> lines;
  std::ifstream in(path);
  for(std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}
} // namespace toolstest
