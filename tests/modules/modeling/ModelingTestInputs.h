#pragma once

// Stand-in providers for the inputs of the world-model modules, fed from one
// record that a test fills before it runs cycles. Select per representation
// in the module configuration, e.g. "ModelingTestInputs Odometry".

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FlagPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/RobotPartPercept.h"
#include "modules/simulation/representations/SimSparkLinePercept.h"

namespace modelingtest
{
struct Inputs
{
  double time = 0.0; // s
  int unum = 3;
  bool penalized = false;
  int playMode = playOn;
  double headYaw = 0.0;   // rad
  double headPitch = 0.0; // rad
  Pose2D odometry;
  Pose2D robotPose;       // RobotPose and LocalRobotPose
  std::map<int, PolarObservation> flags;
  std::map<int, PolarObservation> goalPosts;
  std::vector<RobotPartPerceptPart> teammateParts;
  std::vector<RobotPartPerceptPart> opponentParts;
};

// Reset to the defaults above by every test fixture.
Inputs& inputs();

// The simulator's field: 30 m x 20 m, goals 2.1 m wide, lines 5 cm, centre circle radius 2 m.
void fillSimulatorField(FieldDimensions& field);

// Module configuration text of one process "main" from "module representation" lines.
std::string processConfig(std::initializer_list<const char*> lines);

// What the simulator reports of every corner flag and goal post seen from a
// robot at `pose` (field coordinates) with its head turned by `headYaw`
// (rad): distances and angles rounded to two decimals, as in the server's text.
void seeLandmarksFrom(const Pose2D& pose, double headYaw);
}

MODULE(ModelingTestInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(JointData)
  PROVIDES(Odometry)
  PROVIDES(UprightVec)
  PROVIDES(FlagPercept)
  PROVIDES(GoalPercept)
  PROVIDES(SimSparkLinePercept)
  PROVIDES(RobotPartPercept)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
END_MODULE

class ModelingTestInputs : public ModelingTestInputsBase
{
public:
  void update(FieldDimensions& field) override;
  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(Gamestate& gamestate) override;
  void update(JointData& jointData) override;
  void update(Odometry& odometry) override;
  void update(UprightVec&) override {}
  void update(FlagPercept& flagPercept) override;
  void update(GoalPercept& goalPercept) override;
  void update(SimSparkLinePercept&) override {}
  void update(RobotPartPercept& robotPartPercept) override;
  void update(RobotPose& robotPose) override;
  void update(LocalRobotPose& localRobotPose) override;
};
