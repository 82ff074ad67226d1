#include "ToolsTestInputs.h"

namespace toolstest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

std::string processConfig(const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& line : lines)
    if(!line.empty())
      text += line + "\n";
  return text;
}

const std::vector<std::string> requiredInputs = {"ToolsTestInputs FrameInfo", "ToolsTestInputs JointData",
                                                 "ToolsTestInputs FallState", "ToolsTestInputs FieldDimensions",
                                                 "ToolsTestInputs Odometry"};
} // namespace toolstest

void ToolsTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = toolstest::inputs().timeMs;
  frameInfo.time = toolstest::inputs().timeMs / 1000.0;
}

void ToolsTestInputs::update(FallState& fallState)
{
  fallState.orientation = toolstest::inputs().orientation;
  const int code = static_cast<int>(fallState.orientation);
  fallState.fallen = code >= 1 && code <= 6;
}

void ToolsTestInputs::update(FieldDimensions& fieldDimensions)
{
  fieldDimensions.fieldLength = toolstest::inputs().fieldLength;
  fieldDimensions.halfFieldLength = toolstest::inputs().fieldLength / 2.f;
}

void ToolsTestInputs::update(Odometry& odometry)
{
  odometry.pose = toolstest::inputs().odometry;
}

void ToolsTestInputs::update(ForceData& forceData)
{
  forceData.vectorLeft = toolstest::inputs().forceLeft;
  forceData.vectorRight = toolstest::inputs().forceRight;
}

void ToolsTestInputs::update(ButtonState& buttonState)
{
  buttonState.chest = toolstest::inputs().chest;
}

MAKE_MODULE(ToolsTestInputs)
