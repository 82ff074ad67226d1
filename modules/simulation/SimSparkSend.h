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
  static constexpr int numOfBodyEffectors = 22; ///< the effectors every robot type has, toes aside
  static const char* const effectorNames[numOfBodyEffectors];
  static const int effectorJoints[numOfBodyEffectors];

private:
  /** Appends a number the way a standard stream writes a double by default (%g). */
  void appendNumber(double value);

  /** Messages that arrived on a new connection before its first answer are stale. */
  void discardStaleInput(net::CommUnit& connection);
  void appendJointSpeeds(const JointRequestWithSpeeds& request, bool hasToes);
  void appendSay();
  void appendBeam();
  void logNonFiniteSpeeds();

  std::string text; ///< the message being built; keeps its capacity between cycles
  const net::CommUnit* lastConnection = nullptr;
  int lastMessageCounter = 0;
  const char* nonFinite[numOfBodyEffectors + 2]; ///< effectors of this message whose speed was not finite (toes included)
  int numOfNonFinite = 0;
};
