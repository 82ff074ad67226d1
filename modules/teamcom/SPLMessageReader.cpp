#include "modules/teamcom/SPLMessageReader.h"

#include <cmath>

#include "math/Common.h"

namespace
{
// Fading per cycle: the own echoed pose and the team ball, teammates, opponents.
constexpr double beliefFading = 0.95;
constexpr double teammateFading = 0.985;
constexpr double opponentFading = 0.95;
constexpr double minPublishConfidence = 0.01;
constexpr double mmPerM = 1000.0;
// A ball seen ballAge ms ago is worth 0.95 per 33 ms, the robot's cycle.
constexpr double ballAgeFading = 0.95;
constexpr double ballAgeStepMs = 33.0;
constexpr double maxGoalieDistance = 2.0; // m from the own goal centre
constexpr float standingUpright = 0.5f;   // the upright vector's length as belief sharing codes it

bool finite(const float* values, int count)
{
  for(int i = 0; i < count; ++i)
    if(!std::isfinite(values[i]))
      return false;
  return true;
}
} // namespace

void SPLMessageReader::init()
{
  goalieNumber = 0;
  goalieBallTime = -1;
}

void SPLMessageReader::execute()
{
  age();
  const ReceivedSPLMessages& received = *getReceivedSPLMessages();
  const int now = getFrameInfo()->timeMs;
  for(int slot = 0; slot < ReceivedSPLMessagesData::numOfSlots; ++slot)
    if(received.receiveTimes[slot] == now)
      process(received.messages[slot]);
}

void SPLMessageReader::age()
{
  teamPose.confidence *= beliefFading;
  teamBall.confidence *= beliefFading;
  for(int i = 1; i < numOfPlayers; ++i)
  {
    teammates[i].confidence *= teammateFading;
    opponents[i].confidence *= opponentFading;
  }
}

void SPLMessageReader::process(const StandardMessage& message)
{
  // A pose that is not a number would poison every belief built on it.
  if(!finite(message.pose, 3))
    return;
  const int player = message.playerNum;
  const Pose2D pose(message.pose[2], message.pose[0] / mmPerM, message.pose[1] / mmPerM);
  if(message.ballAge >= 0.f && finite(message.ball, 2))
    processBall(message, player, pose);
  if(player >= 1 && player < numOfPlayers)
    processRobot(message, player, pose);
}

bool SPLMessageReader::inOwnPenaltyArea(const Vector2<>& position) const
{
  const FieldDimensions& field = *getFieldDimensions();
  // No limit towards and behind the goal line: a goalie on its line still counts.
  return std::abs(position.y) < field.penaltyAreaWidth / 2.0 &&
         position.x < field.penaltyAreaDepth - field.fieldLength / 2.0;
}

void SPLMessageReader::processBall(const StandardMessage& message, int player, const Pose2D& pose)
{
  const int playmode = getGamestate()->playmodeInt;
  if((playmode == ownKickOff || playmode == oppKickOff) && inOwnPenaltyArea(pose.translation))
    goalieNumber = player;
  const Vector2<> ownGoal(-getFieldDimensions()->fieldLength / 2.0, 0.0);
  if(player == goalieNumber && (pose.translation - ownGoal).abs() > maxGoalieDistance)
    goalieNumber = 0;

  BallPosData ball;
  ball.absPos = pose * Vector2<>(message.ball[0] / mmPerM, message.ball[1] / mmPerM);
  ball.confidence = std::pow(ballAgeFading, message.ballAge / ballAgeStepMs);
  if(player != 0 && player == goalieNumber)
  {
    goalieBall = ball;
    goalieBallTime = getFrameInfo()->timeMs;
  }
  if(ball.confidence > teamBall.confidence)
    teamBall = ball;
}

void SPLMessageReader::processRobot(const StandardMessage& message, int player, const Pose2D& pose)
{
  const bool fallen = message.fallen != 0;
  const Vector3<> upright = fallen ? Vector3<>(standingUpright, 0.f, 0.f) : Vector3<>(0.f, 0.f, standingUpright);
  const PlayerInfo& playerInfo = *getPlayerInfo();
  const bool sameTeam = message.teamNum == static_cast<std::uint8_t>(playerInfo.teamNumber);
  if(sameTeam && player == playerInfo.unum)
  {
    if(teamPose.confidence < 1.0)
    {
      teamPose.pose = pose;
      teamPose.confidence = 0.0; // an echo, never better than the own estimate
    }
    return;
  }
  OtherRobotsData::Robot& target = sameTeam ? teammates[player] : opponents[player];
  if(!(target.confidence < 1.0))
    return;
  if(sameTeam && fallen)
  {
    target.upright = upright; // a fallen teammate's pose says little; keep the last one
    return;
  }
  target.unum = player;
  // The other team's field coordinates are ours turned by pi about the centre;
  // the heading is left unwrapped.
  target.pose = sameTeam ? pose : Pose2D(pose.rotation + pi, Vector2<>(pose.translation).rotate(pi));
  target.reservedPose = Pose2D();
  target.relativePose = Pose2D();
  target.upright = upright;
  target.confidence = 1.0;
}

void SPLMessageReader::update(TeamRobotPose& teamRobotPose)
{
  static_cast<RobotPoseData&>(teamRobotPose) = teamPose;
}

void SPLMessageReader::update(TeamBallPos& teamBallPos)
{
  static_cast<BallPosData&>(teamBallPos) = teamBall;
}

void SPLMessageReader::update(TeamOtherRobots& teamOtherRobots)
{
  teamOtherRobots.teammates.clear();
  teamOtherRobots.opponents.clear();
  for(int i = 1; i < numOfPlayers; ++i)
  {
    if(teammates[i].confidence > minPublishConfidence)
      teamOtherRobots.teammates.push_back(teammates[i]);
    if(opponents[i].confidence > minPublishConfidence)
      teamOtherRobots.opponents.push_back(opponents[i]);
  }
}

void SPLMessageReader::update(GoalieBallPos& goalieBallPos)
{
  static_cast<BallPosData&>(goalieBallPos) = goalieBall;
  goalieBallPos.timeReceived = goalieBallTime;
}

MAKE_MODULE(SPLMessageReader)
