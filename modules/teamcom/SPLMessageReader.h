#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPosData.h"
#include "modules/modeling/representations/OtherRobotsData.h"
#include "modules/modeling/representations/RobotPoseData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/StandardMessage.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedSPLMessages.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

MODULE(SPLMessageReader)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(Gamestate)
  REQUIRES(FieldDimensions)
  REQUIRES(ReceivedSPLMessages)
  PROVIDES(TeamRobotPose)
  PROVIDES(TeamBallPos)
  PROVIDES(TeamOtherRobots)
  PROVIDES(GoalieBallPos)
END_MODULE

/**
 * The team beliefs from the standard fields of the teammates' last standard
 * messages, so it also understands teammates running other software. Beliefs
 * fade by fixed factors per cycle; a new report replaces a record only once
 * the record has faded below full confidence, so the first report of a cycle
 * about a number wins. The goalie is whoever stands in the own penalty area
 * at a kick-off, until a report puts it more than 2 m from the own goal.
 *
 * The own pose as the teammates echo it back never gets a confidence above 0,
 * so belief combination always prefers the robot's own estimate.
 */
class SPLMessageReader : public SPLMessageReaderBase
{
public:
  static constexpr int numOfPlayers = 12; // index = player number; 0 is never filled

  void init() override;
  void execute() override;
  void update(TeamRobotPose& teamRobotPose) override;
  void update(TeamBallPos& teamBallPos) override;
  void update(TeamOtherRobots& teamOtherRobots) override;
  void update(GoalieBallPos& goalieBallPos) override;

  int getGoalieNumber() const { return goalieNumber; }

private:
  void age();
  void process(const StandardMessage& message);
  void processBall(const StandardMessage& message, int player, const Pose2D& pose);
  void processRobot(const StandardMessage& message, int player, const Pose2D& pose);
  bool inOwnPenaltyArea(const Vector2<>& position) const;

  RobotPoseData teamPose;
  BallPosData teamBall;
  OtherRobotsData::Robot teammates[numOfPlayers];
  OtherRobotsData::Robot opponents[numOfPlayers];
  int goalieNumber = 0;
  BallPosData goalieBall;
  int goalieBallTime = -1; // FrameInfo ms of the goalie's last ball report; -1: none yet
};
