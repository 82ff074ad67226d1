#pragma once

#include "framework/Module.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/JointRequestWithSpeeds.h"
#include "modules/simulation/representations/SayMessage.h"
#include "modules/simulation/representations/SimsparkInfo.h"

#include <string>

namespace net
{
class CommUnit;
}

MODULE(SimSparkSend)
  REQUIRES(SimsparkInfo)
  REQUIRES(JointRequestWithSpeeds)
  REQUIRES_IF_PROVIDED(SayMessage)
  REQUIRES_IF_PROVIDED(BeamRequest)
END_MODULE

/**
 * Answers every server message with one effector message: the 22 joint
 * speeds (deg/s) and, on a robot with toes, the two toe speeds, the optional say and beam commands and "(syn)", sent as one
 * frame on the server connection.
 */
class SimSparkSend : public SimSparkSendBase
{
public:
  SimSparkSend();

  void execute() override;

  /** Effector names in the order of the message, with the joint entry each drives. */
  static const char* const effectorNames[22];
  static const int effectorJoints[22];

private:
  /** Appends a number the way a standard stream writes a double by default (%g). */
  void appendNumber(double value);

  /** Messages that arrived on a new connection before its first answer are stale. */
  void discardStaleInput(net::CommUnit& connection);

  std::string text; ///< the message being built; keeps its capacity between cycles
  const net::CommUnit* lastConnection = nullptr;
  int lastMessageCounter = 0;
};
