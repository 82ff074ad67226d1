#pragma once

// A stand-in provider for the inputs of the kick and keyframe experiments,
// fed from one record a test fills between cycles. Select it per
// representation in the module configuration ("MotionLearnInputs FrameInfo").

#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motionlearn/representations/MoLePerformance.h"
#include "modules/motionlearn/representations/MoLeState.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"

namespace motionlearntest
{
struct Inputs
{
  int messageCounter = 1000;
  int timeMs = 0;
  int playMode = playOn;
  int unum = 1;
  Pose2D groundtruthPose;
  double torsoHeight = 0.5; // m
  Vector3<> upright{0.0, 0.0, 1.0};
  Vector3<> ball;           // m, field
  FallOrientation orientation = FallOrientation::upright;
  Pose2D robotPose;
  Vector2<> relativeBall;
  bool kickActive = false;
  bool specialActionActive = false;
  int executedSpecialAction = 0;
  int motion = MotionId::STAND;
  double kickSpeed = 0.0;
  bool deadActive = false;
  bool groundtruthValid = true;
  // The imitation trial and its score.
  bool trialActive = false;
  bool trialRunning = false;
  bool newTrial = false;
  int frame = 0;
  int extraFrames = 50;
  bool performanceValid = false;
  double error = 0.0, jointError = 0.0, torsoError = 0.0; // rad^2
  RotationMatrix torsoRotation;                          // torso over the ground
  JointValues measuredJoints;
};

Inputs& inputs();

// A motion file of `frames` lines 20 ms apart, joint j at degrees(i, j) in
// line i, each line ending in `tail` (the torso vectors).
std::string motionText(int frames, double (*degrees)(int frame, int joint), const std::string& tail = "? ? ?");

// "[main]" with the stand-in for every input except those named in `except`,
// then the given lines.
std::string moduleConfig(const std::vector<std::string>& inputs, const std::vector<std::string>& lines);
} // namespace motionlearntest

MODULE(MotionLearnInputs)
  PROVIDES(SimsparkInfo)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(Groundtruth)
  PROVIDES(FallState)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(KickMotionOutput)
  PROVIDES(SpecialActionsOutput)
  PROVIDES(MotionRequest)
  PROVIDES(FieldDimensions)
  PROVIDES(SkillKickParameters)
  PROVIDES(MoLePerformance)
  PROVIDES(DeadMotionOutput)
  PROVIDES(MoLeState)
  PROVIDES(TorsoPose)
  PROVIDES(JointData)
END_MODULE

class MotionLearnInputs : public MotionLearnInputsBase
{
public:
  void update(SimsparkInfo& info) override;
  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(Gamestate& gamestate) override;
  void update(Groundtruth& groundtruth) override;
  void update(FallState& fallState) override;
  void update(RobotPose& robotPose) override;
  void update(BallPos& ballPos) override;
  void update(KickMotionOutput& output) override;
  void update(SpecialActionsOutput& output) override;
  void update(MotionRequest& request) override;
  void update(FieldDimensions& dimensions) override;
  void update(SkillKickParameters& parameters) override;
  void update(MoLePerformance& performance) override;
  void update(DeadMotionOutput& output) override;
  void update(MoLeState& state) override;
  void update(TorsoPose& torsoPose) override;
  void update(JointData& jointData) override;
};
