#pragma once

#include <memory>

#include "common/communication/UDPSocket.h"
#include "framework/Module.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/motion/representations/JointRequest.h"

MODULE(KinectController)
  REQUIRES_IF_PROVIDED(JointCalibration) // the limits the received angles are clamped to
  PROVIDES(JointRequest)
END_MODULE

/**
 * Teleoperation: a program that tracks a person with a depth camera sends
 * joint angles (degrees, whitespace-separated text) in UDP datagrams to port
 * 32771; the latest angles go into the joint request with "active_hardness".
 * The head joints are always in a datagram, followed by the left arm, right
 * arm, left leg and right leg joints of the groups switched on by
 * "control_arm_left", "control_arm_right", "control_leg_left" and
 * "control_leg_right", in joint order.
 *
 * The joints go to the motors as they arrive, so the socket listens only on
 * "address" (loopback by default) and takes datagrams only from "sender";
 * angles that are not finite numbers are dropped and the others are clamped
 * to the joint limits.
 */
class KinectController : public KinectControllerBase
{
public:
  static constexpr int port = 32771;
  static constexpr int maxDatagramSize = 255; // bytes; the rest of a longer datagram is lost

  KinectController();

  void init() override;
  void update(JointRequest& jointRequest) override;

  /**
   * Applies the angles of one datagram text (degrees) to the driven joints;
   * fewer numbers than driven joints leave the rest at 0, extra numbers are
   * ignored. Limits may be null (no clamping).
   */
  void applyAngles(const char* text, JointRequest& jointRequest, const JointCalibration* limits) const;

private:
  bool drives(int joint) const;

  std::unique_ptr<net::UDPSocket> socket;
  unsigned int senderAddress = 0; // IPv4, host order
  bool controlLegLeft = false;
  bool controlLegRight = false;
  bool controlArmLeft = true;
  bool controlArmRight = true;
  float activeHardness = 1.f;
  ConfigValue<std::string> address;
  ConfigValue<std::string> sender;
};
