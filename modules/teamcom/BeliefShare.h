#pragma once

#include <array>
#include <memory>

#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/representations/GoalieBallPos.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"
#include "modules/teamcom/representations/TC_BeliefShareIn.h"
#include "modules/teamcom/representations/TC_BeliefShareOut.h"
#include "modules/teamcom/representations/TeamBallPos.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/teamcom/representations/TeamRobotPose.h"

// Gamestate is declared for the order only.
MODULE(BeliefShare)
  REQUIRES(FieldDimensions)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(FallState)
  REQUIRES(LocalRobotPose)
  REQUIRES(LocalBallPos)
  REQUIRES(LocalOtherRobots)
  REQUIRES(TeamComInfo)
  REQUIRES(TC_BeliefShareIn)
  USES(PlayerRole)
  PROVIDES(TC_BeliefShareOut)
  PROVIDES(TeamRobotPose)
  PROVIDES(TeamBallPos)
  PROVIDES(TeamOtherRobots)
  PROVIDES(GoalieBallPos)
  PROVIDES(ReceivedBallPos)
END_MODULE

/**
 * Shares the robot's beliefs with its teammates over channel 0: its own pose,
 * its ball and the opponents it sees go out as chunks, what the teammates
 * send comes back as the team representations.
 *
 * A say message has room for two chunks, so each cycle sends what is most
 * worth it: the ball only while the own view beats the teammates' reports,
 * and robots in decreasing order of how much the own confidence exceeds what
 * the teammates reported about them.
 *
 * Chunks (bit 0 first; positions and poses in field coordinates):
 *   ball,  23 bits: absolute position (16-bit PositionBitField), confidence
 *          (FloatBitField m 4, e 3, unsigned)
 *   robot, 17 + t + r bits: teammate flag (1: the sender itself), player
 *          number (4 bits), confidence (7 bits as above), fall direction
 *          (5 bits: 0 standing, 1..31 the direction lying), pose
 *          (PoseBitField t, r)
 * A receiver tells the kinds apart by size only, so all players of a team
 * must use the same t and r.
 *
 * Stored confidences decay every cycle, so fresh reports replace old ones:
 * own pose and ball by 0.95, teammates by 0.985, opponents by 0.95.
 */
class BeliefShare : public BeliefShareBase
{
public:
  static constexpr int ballChunkBits = 23;
  static constexpr int robotHeaderBits = 17;
  static constexpr int numOfPlayers = 12; // indexed by player number; 0 unused
  static constexpr int numOfRobotChunks = 3;

  BeliefShare();

  void init() override;
  void execute() override;
  void update(TC_BeliefShareOut& beliefShareOut) override;
  void update(TeamRobotPose& teamRobotPose) override;
  void update(TeamBallPos& teamBallPos) override;
  void update(TeamOtherRobots& teamOtherRobots) override;
  void update(GoalieBallPos& goalieBallPos) override;
  void update(ReceivedBallPos& receivedBallPos) override;

  int robotChunkBits() const { return robotHeaderBits + t + r; }

  /** The fall-direction code of an upright vector: 0 standing (z >= 0.15), else 1..31 by its direction. */
  static int encodeFallDirection(const Vector3<>& upright);
  /** The upright vector of a fall-direction code, 0.5 long. */
  static Vector3<> decodeFallDirection(int code);

private:
  using Robot = OtherRobotsData::Robot;

  void receiveBallChunk(const BitField& chunk);
  void receiveRobotChunk(const BitField& chunk);
  void receiveBall(const BallPosData& ball);

  void fillOwnBall(BallPosData& ball) const;
  /** The robot with the largest gain below threshold, which then becomes that gain; noRecord when none is left. */
  const Robot& selectNextRobot(double& threshold, bool& teammate);
  void writeRobotChunk(BitField& chunk, const Robot& robot, bool teammate) const;

  RobotPoseData ownPoseReport; // the own pose as last heard; confidence starts at -99999
  BallPosData teamBall;
  BallPosData goalieBall;
  int goalieBallTime = -1; // ms
  std::array<BallPosData, numOfPlayers> receivedBalls;
  std::array<int, numOfPlayers> receivedTimes; // ms, -1 = never
  std::array<Robot, numOfPlayers> teammateRecords;
  std::array<Robot, numOfPlayers> opponentRecords;
  Robot ownRecord;
  Robot noRecord;

  std::unique_ptr<BitField> ballChunk;
  std::array<std::unique_ptr<BitField>, numOfRobotChunks> robotChunks;
  int t = 12; // bits of a pose's translation
  int r = 4;  // bits of a pose's rotation

};
