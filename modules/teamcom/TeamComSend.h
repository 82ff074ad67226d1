#pragma once

#include <cstdint>

#include "framework/Module.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/teamcom/SayCodec.h"
#include "modules/teamcom/TeamComFrame.h"
#include "modules/teamcom/representations/TeamComDataOut.h"
#include "modules/teamcom/representations/TeamComInfo.h"

MODULE(TeamComSend)
  REQUIRES(FieldDimensions)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(RobotPose)
  REQUIRES(TeamComInfo)
  REQUIRES(TeamComDataOut)
  PROVIDES(SayMessage)
END_MODULE

/**
 * Sending half of the say transport: builds one message from the chunks of
 * TeamComDataOut and says it when it is this robot's turn. The players speak
 * in turn by player number: a robot speaks after its predecessor, the nearest
 * lower number (counted cyclically 11, 10, ..., 1) heard within the last 3 s,
 * and whenever its predecessor has been silent for longer than that.
 *
 * The turn logic runs only while the own number is a player number (1..11);
 * before the number is known, or with a number the frame cannot carry, the
 * robot listens but never speaks.
 */
class TeamComSend : public TeamComSendBase
{
public:
  static constexpr int numOfSenders = TeamComFrame::maxSender + 1; // sender numbers 0..11

  TeamComSend();

  void init() override;
  void execute() override;
  void update(SayMessage& sayMessage) override;

  int getPredecessor() const { return predecessor; }

private:
  void onMessageHeard(int sender);
  void buildMessage();
  bool ownNumberValid() const;
  std::uint64_t now() const;

  SayCodec codec;
  TeamComFrame frame;
  std::uint64_t speakTimeout = 3000;          // ms
  std::uint64_t lastHeard[numOfSenders] = {}; // ms of FrameInfo time, by sender number
  int lastSender = -1;                        // -1 at start and after this robot has spoken
  int predecessor = 0;
};
