#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/HearMessage.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/SayCodec.h"
#include "modules/teamcom/TeamComFrame.h"
#include "modules/teamcom/representations/TeamComDataIn.h"
#include "modules/teamcom/representations/TeamComInfo.h"

MODULE(TeamComRecv)
  REQUIRES(FieldDimensions)
  REQUIRES(PlayerInfo)
  REQUIRES(HearMessage)
  USES(RobotPose)
  PROVIDES(TeamComInfo)
  PROVIDES(TeamComDataIn)
END_MODULE

/**
 * Receiving half of the say transport: decodes every heard 20-character text,
 * reads its team message frame and publishes the chunks of the accepted
 * messages, with a summary of who sent them and how plausible the sender's
 * claimed position is.
 *
 * Heard texts come from every player on the field, so a text is only trusted
 * as far as the frame checks go: its characters, the sender number, the side
 * and every chunk length. RobotPose is read without being declared: it holds
 * the previous cycle's estimate when its provider runs later.
 */
class TeamComRecv : public TeamComRecvBase
{
public:
  TeamComRecv();

  void init() override;
  void execute() override;
  void update(TeamComInfo& teamComInfo) override;
  void update(TeamComDataIn& teamComDataIn) override;

  /** Reads one heard message; true when it was accepted and its chunks appended. */
  bool parseMessage(const HearMessage::Message& message);

private:
  SayCodec codec;
  TeamComFrame frame;
  BitFieldPool chunks; // of the messages accepted this cycle
  bool received = false;
  int sender = 0;
  Vector2<> senderPosition; // m, field
  double error = 0.0;       // m
};
