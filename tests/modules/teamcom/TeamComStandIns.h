#pragma once

// A stand-in provider for the in-process tests of team communication: it
// copies the values a test sets into whichever of its representations the
// module configuration selects it for. Up to two instances (two simulated
// robots in two processes) take their values from `teamComInputs[0]` and
// `teamComInputs[1]` in the order in which they are constructed.

#include <array>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/teamcom/representations/BatteryInfo.h"
#include "modules/teamcom/representations/ReceivedSPLMessages.h"
#include "modules/teamcom/representations/TC_BeliefShareIn.h"
#include "modules/teamcom/representations/TC_BeliefShareOut.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

struct TeamComTestInputs
{
  int timeMs = 0;
  int unum = 1;
  int teamInt = 0; // left
  std::vector<HearMessageEntry> heard;
  RobotPoseData robotPose;
  RobotPoseData localRobotPose;
  BallPosData localBall;
  std::vector<OtherRobotsData::Robot> localTeammates;
  std::vector<OtherRobotsData::Robot> localOpponents;
  bool fallen = false;
  int goalieNumber = 0;
  // For modules tested without the transport in front of them.
  bool received = false;
  int sender = 0;
  double error = 0.0;
  std::vector<BitField*> chunksIn;  // TeamComDataIn and TC_BeliefShareIn
  std::vector<BitField*> chunksOut; // TC_BeliefShareOut and TeamComDataOut
  // For belief combination tested without belief sharing.
  RobotPoseData teamRobotPose;
  BallPosData teamBall;
  std::vector<OtherRobotsData::Robot> teamTeammates;
  std::vector<OtherRobotsData::Robot> teamOpponents;
  // For the UDP transport and the status broadcast.
  int teamNumber = 0;
  std::array<int, PlayerInfo::numOfPlayerNumbers> unumMapping = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  bool penalized = false;
  int playmode = playOn;
  bool gameControllerRunning = false;
  int roleInt = 0;
  bool ballSeen = false; // BallPercept updated
  int skill = SkillRequest::none;
  Vector2<> moveToTarget; // m, field
  Vector2<> kickTarget;   // m, field
  JointValues joints;
  BatteryInfo battery;
  ReceivedSPLMessagesData splMessages;

  /** Back to the defaults; the local pose has confidence 1 at the origin. */
  void reset();
};

extern TeamComTestInputs teamComInputs[2];

/** Resets both inputs and the instance count; call before building a harness. */
void resetTeamComInputs();

/** A heard message as the parser delivers it: direction in rad. */
HearMessageEntry heardText(const std::string& text, double direction = 0.0);

/** A robot record with the given number, pose and confidence, standing. */
OtherRobotsData::Robot robotRecord(int unum, const Pose2D& pose, double confidence);

/** Module configuration lines: the stand-in provides what the whole chain from the heard messages to the say message reads, but the player role. */
inline const std::string chainInputModules = "TeamComInputs FieldDimensions\n"
                                             "TeamComInputs FrameInfo\n"
                                             "TeamComInputs PlayerInfo\n"
                                             "TeamComInputs Gamestate\n"
                                             "TeamComInputs FallState\n"
                                             "TeamComInputs HearMessage\n"
                                             "TeamComInputs LocalRobotPose\n"
                                             "TeamComInputs LocalBallPos\n"
                                             "TeamComInputs LocalOtherRobots\n";

/** The shipped simulator field: 30 m x 20 m. */
void setSimulatorField(FieldDimensions& fieldDimensions);

MODULE(TeamComInputs)
  PROVIDES(FieldDimensions)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(Gamestate)
  PROVIDES(FallState)
  PROVIDES(HearMessage)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
  PROVIDES(LocalBallPos)
  PROVIDES(LocalOtherRobots)
  PROVIDES(PlayerRole)
  PROVIDES(TeamComInfo)
  PROVIDES(TeamComDataIn)
  PROVIDES(TC_BeliefShareIn)
  PROVIDES(TC_BeliefShareOut)
  PROVIDES(TeamComDataOut)
  PROVIDES(TeamRobotPose)
  PROVIDES(TeamBallPos)
  PROVIDES(TeamOtherRobots)
  PROVIDES(BallPercept)
  PROVIDES(GroundContactState)
  PROVIDES(SkillRequest)
  PROVIDES(JointData)
  PROVIDES(BatteryInfo)
  PROVIDES(ReceivedSPLMessages)
END_MODULE

class TeamComInputs : public TeamComInputsBase
{
public:
  TeamComInputs();

  void update(FieldDimensions& fieldDimensions) override;
  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(Gamestate& gamestate) override;
  void update(FallState& fallState) override;
  void update(HearMessage& hearMessage) override;
  void update(RobotPose& robotPose) override;
  void update(LocalRobotPose& localRobotPose) override;
  void update(LocalBallPos& localBallPos) override;
  void update(LocalOtherRobots& localOtherRobots) override;
  void update(PlayerRole& playerRole) override;
  void update(TeamComInfo& teamComInfo) override;
  void update(TeamComDataIn& teamComDataIn) override;
  void update(TC_BeliefShareIn& beliefShareIn) override;
  void update(TC_BeliefShareOut& beliefShareOut) override;
  void update(TeamComDataOut& teamComDataOut) override;
  void update(TeamRobotPose& teamRobotPose) override;
  void update(TeamBallPos& teamBallPos) override;
  void update(TeamOtherRobots& teamOtherRobots) override;
  void update(BallPercept& ballPercept) override;
  void update(GroundContactState& groundContactState) override;
  void update(SkillRequest& skillRequest) override;
  void update(JointData& jointData) override;
  void update(BatteryInfo& batteryInfo) override;
  void update(ReceivedSPLMessages& receivedSPLMessages) override;

private:
  TeamComTestInputs& inputs;
};
