/*
 * Publishes test inputs by copying them from one process-wide record into the representation an
 * update is called with. A test changes the record through inputs(), and the next update of the
 * representation concerned picks the change up; nothing here resets the record in between. Most
 * values are passed on as they are, while the time in seconds, the fallen flag, half the field
 * length and the microphone values are derived on the way. Two text helpers and the list of
 * provider lines for the module configuration complete it.
 */
#include "ToolsTestInputs.h"

#include <fstream>

namespace toolstest
{
// The record is built on the first call and then lives until the program ends, so what one test
// sets is still there for the next one in the same process.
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

std::vector<std::string> fileLines(const std::string& path)
{
  std::vector<std::string> lines;
  std::ifstream in(path);
  for(std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each entry is a complete provider line, ready to be handed to processConfig.
const std::vector<std::string> requiredInputs = {"ToolsTestInputs FrameInfo", "ToolsTestInputs JointData",
                                                 "ToolsTestInputs FallState", "ToolsTestInputs FieldDimensions",
                                                 "ToolsTestInputs Odometry"};
} // namespace toolstest

void ToolsTestInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = toolstest::inputs().timeMs;
  // The double divisor keeps the milliseconds: 10020 ms becomes 10.02 s, where an integer division
  // would give 10.
  frameInfo.time = toolstest::inputs().timeMs / 1000.0;
}

void ToolsTestInputs::update(FallState& fallState)
{
  fallState.orientation = toolstest::inputs().orientation;
  const int code = static_cast<int>(fallState.orientation);
  // The flag follows from the orientation's numeric value, so reordering FallOrientation would
  // change it; values outside 1 to 6 count as not fallen.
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
  const toolstest::Inputs& in = toolstest::inputs();
  buttonState.leftFootLeft = in.leftFootLeft;
  buttonState.leftFootRight = in.leftFootRight;
  buttonState.rightFootLeft = in.rightFootLeft;
  buttonState.rightFootRight = in.rightFootRight;
  buttonState.chest = toolstest::inputs().chest;
}

void ToolsTestInputs::update(JoystickData& joystickData)
{
  // The cast assigns the record part alone; whatever JoystickData adds to it keeps its value.
  static_cast<JoystickDataRecord&>(joystickData) = toolstest::inputs().joystick;
}

void ToolsTestInputs::update(MicFrequencies& micFrequencies)
{
  const int size = toolstest::inputs().micSize;
  micFrequencies.size = size;
  for(int c = 0; c < MicFrequencies::numOfChannels; ++c)
  {
    std::vector<double>& channel = micFrequencies.channels[static_cast<std::size_t>(c)];
    // Resizing in each update lets a test shrink or grow the frames between cycles; size 0 leaves
    // the channels empty.
    channel.resize(static_cast<std::size_t>(size));
    for(int i = 0; i < size; ++i)
      channel[static_cast<std::size_t>(i)] = 100.0 * c + i;
  }
}

void ToolsTestInputs::update(AudioPredictionRepresentation& prediction)
{
  prediction.prediction = toolstest::inputs().prediction;
}

void ToolsTestInputs::update(HeadMotionRequest& headMotionRequest)
{
  headMotionRequest.pan = toolstest::inputs().headPan;
}

void ToolsTestInputs::update(Gamestate& gamestate)
{
  gamestate.playmodeInt = toolstest::inputs().playMode;
  // The game time has its own field and does not follow timeMs, so a test that needs both clocks
  // to advance must set both.
  gamestate.gametime = toolstest::inputs().gameTime;
}

void ToolsTestInputs::update(PlayerInfo& playerInfo)
{
  playerInfo.unum = toolstest::inputs().playerNumber;
}

void ToolsTestInputs::update(RobotPose& robotPose)
{
  robotPose.pose = toolstest::inputs().robotPose;
}

void ToolsTestInputs::update(BallPos& ballPos)
{
  ballPos.absPos = toolstest::inputs().ballPos;
}

void ToolsTestInputs::update(BallPercept& ballPercept)
{
  ballPercept.pos = toolstest::inputs().ballPercept;
}

void ToolsTestInputs::update(Groundtruth& groundtruth)
{
  groundtruth.myself = toolstest::inputs().truePose;
  groundtruth.ball = toolstest::inputs().trueBall;
}

void ToolsTestInputs::update(OtherRobots& otherRobots)
{
  otherRobots.teammates = toolstest::inputs().teammates;
  otherRobots.opponents = toolstest::inputs().opponents;
}

void ToolsTestInputs::update(SkillRequest& skillRequest)
{
  skillRequest.skill = toolstest::inputs().skill;
  skillRequest.moveToRequest = toolstest::inputs().moveToRequest;
}

void ToolsTestInputs::update(StrikerOutput& strikerOutput)
{
  strikerOutput.decision = toolstest::inputs().strikerDecision;
}

void ToolsTestInputs::update(GoalieOutput& goalieOutput)
{
  goalieOutput.decision = toolstest::inputs().goalieDecision;
}

MAKE_MODULE(ToolsTestInputs)
