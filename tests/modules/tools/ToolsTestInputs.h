#pragma once

// A stand-in provider for the inputs of Test, fed from one record that a test
// fills before it runs cycles. Select it per representation in the module
// configuration, e.g. "ToolsTestInputs FrameInfo".

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/behavior2/representations/GoalieOutput.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/JoystickData.h"
#include "modules/tools/representations/MicFrequencies.h"

#include <string>
#include <vector>

namespace toolstest
{
struct Inputs
{
  int timeMs = 10000;
  FallOrientation orientation = FallOrientation::upright;
  float fieldLength = 30.f; // m
  Pose2D odometry;
  Vector3<> forceLeft;  // N
  Vector3<> forceRight; // N
  bool chest = false;
  bool leftFootLeft = false;
  bool leftFootRight = false;
  bool rightFootLeft = false;
  bool rightFootRight = false;
  JoystickDataRecord joystick;
  int micSize = 0;            // values per microphone; channel c, value i is 100 c + i
  int prediction = 0;         // AudioPredictionRepresentation
  double headPan = 0.0;       // rad
  int playMode = beforeKickOff;
  double gameTime = 0.0;      // s
  int playerNumber = 3;
  Pose2D robotPose;
  Vector2<> ballPos;          // field coordinates
  Vector3<> ballPercept;      // robot-relative
  Pose2D truePose;            // ground truth
  Vector2<> trueBall;         // ground truth
  int skill = 0;
  MoveToRequest moveToRequest;
  int strikerDecision = 0;
  int goalieDecision = 0;
  std::vector<OtherRobotsData::Robot> teammates;
  std::vector<OtherRobotsData::Robot> opponents;
};

/** The record the stand-in publishes; tests reset it in their set-up. */
Inputs& inputs();

/** A module configuration "[main]" with the given lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** The lines of a text file; none when it cannot be read. */
std::vector<std::string> fileLines(const std::string& path);

/** The inputs Test requires, and the optional ones it reads when present. */
extern const std::vector<std::string> requiredInputs;
} // namespace toolstest

MODULE(ToolsTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(FallState)
  PROVIDES(FieldDimensions)
  PROVIDES(Odometry)
  PROVIDES(ForceData)
  PROVIDES(ButtonState)
  PROVIDES(JoystickData)
  PROVIDES(MicFrequencies)
  PROVIDES(AudioPredictionRepresentation)
  PROVIDES(HeadMotionRequest)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(BallPercept)
  PROVIDES(Groundtruth)
  PROVIDES(OtherRobots)
  PROVIDES(SkillRequest)
  PROVIDES(StrikerOutput)
  PROVIDES(GoalieOutput)
END_MODULE

class ToolsTestInputs : public ToolsTestInputsBase
{
public:
  void update(FrameInfo& frameInfo) override;
  void update(JointData&) override {}
  void update(FallState& fallState) override;
  void update(FieldDimensions& fieldDimensions) override;
  void update(Odometry& odometry) override;
  void update(ForceData& forceData) override;
  void update(ButtonState& buttonState) override;
  void update(JoystickData& joystickData) override;
  void update(MicFrequencies& micFrequencies) override;
  void update(AudioPredictionRepresentation& prediction) override;
  void update(HeadMotionRequest& headMotionRequest) override;
  void update(Gamestate& gamestate) override;
  void update(PlayerInfo& playerInfo) override;
  void update(RobotPose& robotPose) override;
  void update(BallPos& ballPos) override;
  void update(BallPercept& ballPercept) override;
  void update(Groundtruth& groundtruth) override;
  void update(OtherRobots& otherRobots) override;
  void update(SkillRequest& skillRequest) override;
  void update(StrikerOutput& strikerOutput) override;
  void update(GoalieOutput& goalieOutput) override;
};
