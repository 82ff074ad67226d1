#pragma once

#include <cstdint>
#include <memory>

#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"
#include "framework/Module.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/BatteryInfo.h"
#include "modules/teamcom/representations/RCMData.h"
#include "modules/teamcom/representations/TeamComInfo.h"

MODULE(RCMModule)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(PlayerRole)
  REQUIRES(Gamestate)
  REQUIRES(JointData)
  REQUIRES(TeamComInfo)
  REQUIRES_IF_PROVIDED(BatteryInfo)
  PROVIDES(RCMData)
END_MODULE

/**
 * The robot status broadcast: every cycle the 20-byte status record (layout
 * in RCMData.h) is filled and published as RCMData, and once per interval it
 * goes out as one datagram to the configured multicast group or broadcast
 * address. The first datagram leaves one interval after init; nothing is sent
 * while the own player number is below 1.
 */
class RCMModule : public RCMModuleBase
{
public:
  static constexpr int heardWindowMs = 3999; // a teammate counts as heard for 4 s

  void init() override;
  void execute() override;
  void update(RCMData& rcmData) override;

private:
  void fill();
  void fillJoint();
  void fillBattery();
  void sendIfDue();

  RCMRecord record;
  int intervalMs = 1000;
  int lastSendTime = 0;      // FrameInfo ms
  int lastHeardTime = -10000; // FrameInfo ms; far enough back that nobody counts as heard at start
  net::UDPSocket socket;
  std::unique_ptr<net::Addr> destination; // null when the configured address did not resolve
};
