/*
 * Provides module inputs from one shared record: a test fills the record between cycles, and each
 * update copies its part into the representation the framework hands it. The field length, the
 * right kick and the dead motion's joint angles are constants and do not come from the record. The
 * configuration text decides which representations this provider serves, so a test can leave the
 * others to real modules.
 */
#include "MotionLearnInputs.h"

#include <cstdio>

namespace motionlearntest
{
// Returns the one record of the process, created with its defaults at the first call. Values set
// by one test are still there in the next one unless it assigns a fresh Inputs.
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

// Puts out one line per frame: the duration 20, 22 angles with six decimals, then the tail. Zero
// frames give an empty text.
std::string motionText(int frames, double (*degrees)(int frame, int joint), const std::string& tail)
{
  std::string text;
  char number[32];
  for(int i = 0; i < frames; ++i)
  {
    text += "20";
    for(int j = 0; j < 22; ++j)
    {
      std::snprintf(number, sizeof(number), " %.6f", degrees(i, j));
      text += number;
    }
    text += " " + tail + "\n";
  }
  return text;
}

// Lists this provider for exactly the representations named in `provided`, then adds the other
// lines unchanged. For example, {"FrameInfo"} and {"A B"} give "[main]", "MotionLearnInputs
// FrameInfo" and "A B", each on its own line.
std::string moduleConfig(const std::vector<std::string>& provided, const std::vector<std::string>& lines)
{
  std::string text = "[main]\n";
  for(const std::string& r : provided)
    text += "MotionLearnInputs " + r + "\n";
  for(const std::string& line : lines)
    text += line + "\n";
  return text;
}
} // namespace motionlearntest

using motionlearntest::inputs;

void MotionLearnInputs::update(SimsparkInfo& info) { info.messageCounter = inputs().messageCounter; }

void MotionLearnInputs::update(FrameInfo& frameInfo)
{
  frameInfo.timeMs = inputs().timeMs;
  // The divisor is a double to keep fractions of a second: 20 ms becomes 0.02 s, where an integer
  // division would give 0.
  frameInfo.time = inputs().timeMs / 1000.0;
}

void MotionLearnInputs::update(PlayerInfo& playerInfo) { playerInfo.unum = inputs().unum; }

void MotionLearnInputs::update(Gamestate& gamestate) { gamestate.playmodeInt = inputs().playMode; }

void MotionLearnInputs::update(Groundtruth& groundtruth)
{
  groundtruth.valid = inputs().groundtruthValid;
  groundtruth.myself = inputs().groundtruthPose;
  groundtruth.height = inputs().torsoHeight;
  groundtruth.uprightVec = inputs().upright;
  // Both forms of the ball come from the same record field, so they cannot disagree.
  groundtruth.ball = Vector2<>(inputs().ball.x, inputs().ball.y);
  groundtruth.ball3D = inputs().ball;
}

void MotionLearnInputs::update(FallState& fallState)
{
  fallState.orientation = inputs().orientation;
  const int code = static_cast<int>(fallState.orientation);
  // The flag is derived from the orientation and has no field of its own in the record: codes 1 to
  // 6 count as fallen, any other code does not.
  fallState.fallen = code >= 1 && code <= 6;
}

void MotionLearnInputs::update(RobotPose& robotPose) { robotPose.pose = inputs().robotPose; }

void MotionLearnInputs::update(BallPos& ballPos) { ballPos.relativePos = inputs().relativeBall; }

void MotionLearnInputs::update(KickMotionOutput& output) { output.active = inputs().kickActive; }

void MotionLearnInputs::update(SpecialActionsOutput& output)
{
  output.active = inputs().specialActionActive;
  output.executedSpecialAction = inputs().executedSpecialAction;
}

void MotionLearnInputs::update(MotionRequest& request)
{
  request.motion = inputs().motion;
  request.kickSpeed = inputs().kickSpeed;
}

void MotionLearnInputs::update(FieldDimensions& dimensions) { dimensions.fieldLength = 30.f; }

void MotionLearnInputs::update(SkillKickParameters& parameters)
{
  parameters.valid = true;
  parameters.kicks[MotionId::KICK_RIGHT].angle = 0.0;
}

void MotionLearnInputs::update(DeadMotionOutput& output)
{
  output.active = inputs().deadActive;
  // The angles are set even while the motion is inactive; a reader has to look at `active` to know
  // whether they apply.
  for(int j = 0; j < 22; ++j)
    output.joints[j].angle = -1.f;
}

void MotionLearnInputs::update(MoLePerformance& performance)
{
  performance.valid = inputs().performanceValid;
  performance.error = inputs().error;
  performance.jointError = inputs().jointError;
  performance.torsoError = inputs().torsoError;
}

// Copies five fields and leaves the rest of the state, such as lastFrame, untouched.
void MotionLearnInputs::update(MoLeState& state)
{
  state.active = inputs().trialActive;
  state.trialRunning = inputs().trialRunning;
  state.newTrial = inputs().newTrial;
  state.frame = inputs().frame;
  state.extraFrames = inputs().extraFrames;
}

void MotionLearnInputs::update(TorsoPose& torsoPose) { torsoPose.rotation = inputs().torsoRotation; }

void MotionLearnInputs::update(JointData& jointData) { jointData.joints = inputs().measuredJoints; }

MAKE_MODULE(MotionLearnInputs)
