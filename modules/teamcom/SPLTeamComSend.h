#pragma once

#include <atomic>
#include <memory>

#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"
#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/teamcom/representations/StandardMessage.h"
#include "modules/teamcom/TeamComFrame.h"
#include "modules/teamcom/representations/RCMData.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"

// Gamestate, TeamComInfo and GroundContactState are only waited for.
MODULE(SPLTeamComSend)
  REQUIRES(FieldDimensions)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(PlayerRole)
  REQUIRES(LocalRobotPose)
  REQUIRES(TeamComDataOut)
  REQUIRES(BallPercept)
  REQUIRES(FallState)
  REQUIRES(LocalBallPos)
  USES(SkillRequest)
  USES(RCMData)
END_MODULE

/**
 * Sending half of the UDP team-message transport: every 16th cycle one
 * standard message with the robot's own beliefs in the standard fields, the
 * chunks of TeamComDataOut in the data area and, when there is room, the
 * robot status record behind them, as one datagram to the configured
 * multicast group or broadcast address (configuration "SPLTeamCom", shared
 * with the receiver) at port + team number.
 *
 * SkillRequest and RCMData are used, not required: they hold whatever they hold
 * when the sender runs, and either may be missing from the process (no skill:
 * both targets are the own position; no status record: none is appended).
 */
class SPLTeamComSend : public SPLTeamComSendBase
{
public:
  static constexpr int sendEveryCycles = 16;

  SPLTeamComSend();

  void init() override;
  void execute() override;

  /** The record of the last send. */
  const StandardMessage& getMessage() const { return message; }

  /** Restarts the cycle count that all instances of the program share (for a fresh start in one process). */
  static void resetCycleCounter() { cycleCounter = 0; }

private:
  void send();
  void fillStandardFields();
  int buildDataArea();

  StandardMessage message;
  TeamComFrame frame;
  int lastBallTime = 0;     // FrameInfo ms of the last cycle the ball was seen in
  bool ballSeen = false;
  bool sendingActive = true;
  net::UDPSocket socket;
  std::unique_ptr<net::Addr> destination; // null when the configured address did not resolve

  // One count for the whole program: a second sender in another process
  // keeps to the same rhythm.
  static std::atomic<int> cycleCounter;
};
