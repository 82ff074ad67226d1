/*
 * Receives joint angles as text over UDP and writes them into the joint request. The constructor
 * reads the settings, init opens the socket, and each update takes in all waiting datagrams
 * without blocking. The text holds plain numbers in degrees, matched to joints only by their
 * order, so sender and arm and leg settings must agree.
 */
#include "modules/tools/KinectController.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "math/Common.h"
#include "modules/simulation/representations/JointId.h"

KinectController::KinectController()
{
  address = config.bindString("address", "127.0.0.1");
  sender = config.bindString("sender", "127.0.0.1");
  controlLegLeft = config.getBool("control_leg_left", false);
  controlLegRight = config.getBool("control_leg_right", false);
  controlArmLeft = config.getBool("control_arm_left", true);
  controlArmRight = config.getBool("control_arm_right", true);
  activeHardness = static_cast<float>(config.getDouble("active_hardness", 1.0));
}

void KinectController::init()
{
  try
  {
    senderAddress = net::Addr(0, sender.get()).getAddress();
    socket = std::make_unique<net::UDPSocket>();
    socket->setReuseAddress(true);
    socket->setNonBlocking(true);
    socket->bind(net::Addr(port, address.get()));
  }
  catch(const net::NetError& error)
  {
    logging::info("KinectController: cannot listen on %s:%d for sender %s: %s\n", address.get().c_str(), port,
                  sender.get().c_str(), error.what());
    // An empty socket makes update return at once while the program is being stopped.
    socket.reset();
    stopWithStatus(1);
  }
}

bool KinectController::drives(int joint) const
{
  // The range tests rely on the joints of a limb being numbered without gaps, from its first to
  // its last.
  if(joint >= lShoulderPitch && joint <= lElbowRoll)
    return controlArmLeft;
  if(joint >= rShoulderPitch && joint <= rElbowRoll)
    return controlArmRight;
  if(joint >= lHipYawPitch && joint <= lAnkleRoll)
    return controlLegLeft;
  if(joint >= rHipYawPitch && joint <= rAnkleRoll)
    return controlLegRight;
  return true; // the head
}

void KinectController::applyAngles(const char* text, JointRequest& jointRequest,
                                   const JointCalibration* limits) const
{
  const char* next = text;
  for(int joint = 0; joint < numOfJoints; ++joint)
  {
    // A joint that is not driven uses up no word: with the left arm off, the sender must leave out
    // its angles, or all later ones shift.
    if(!drives(joint))
      continue;
    while(*next && std::isspace(static_cast<unsigned char>(*next)))
      ++next;
    const char* word = next;
    while(*next && !std::isspace(static_cast<unsigned char>(*next)))
      ++next;
    // strtod stops at the blank after the word; a missing word reads as 0.
    const double degrees = word == next ? 0.0 : std::strtod(word, nullptr);
    // strtod also accepts "nan" and "inf". The word is already consumed, so the following joints
    // still get their own.
    if(!std::isfinite(degrees))
      continue; // such a value would reach the motor as it is
    double angle = pi * degrees / 180.0;
    // With a limit of 1.2 rad, 90 degrees (1.57 rad) becomes 1.2.
    if(limits && limits->loaded)
      angle = std::clamp(angle, limits->minAngles[joint], limits->maxAngles[joint]);
    jointRequest.joints[joint].angle = static_cast<float>(angle);
    jointRequest.joints[joint].hardness = activeHardness;
  }
}

void KinectController::update(JointRequest& jointRequest)
{
  if(!socket)
    return;
  // The extra byte leaves room for the end mark after a datagram of full size.
  char buffer[maxDatagramSize + 1];
  net::Addr from;
  // Emptying the queue lets the newest datagram win, because each one overwrites the angles of the
  // one before. With none waiting, the request stays as it is.
  for(;;)
  {
    const int received = socket->receive(buffer, maxDatagramSize, from, MSG_DONTWAIT, net::Socket::SINGLE_ATTEMPT);
    if(received <= 0)
      return;
    // Only the address is compared, so the sender may use any port.
    if(from.getAddress() != senderAddress)
      continue;
    buffer[received] = '\0';
    applyAngles(buffer, jointRequest, getJointCalibration());
  }
}

MAKE_MODULE(KinectController)
