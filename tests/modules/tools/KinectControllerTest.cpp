// The sender of the joint angles (a program that tracks a person with a depth
// camera) is played by a UDP socket of this test.

#include "common/communication/Addr.h"
#include "common/communication/UDPSocket.h"
#include "framework/StopFlag.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/simulation/representations/JointId.h"
#include "modules/tools/KinectController.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "math/Common.h"

using testsupport::ModuleHarness;

namespace
{
const char* const withLimits = "[main]\nMotionConfigLoader JointCalibration\nMotionConfigLoader RobotDimensions\n"
                               "KinectController JointRequest\n";

std::unique_ptr<ModuleHarness> startKinect(const std::string& keys, const char* configuration = withLimits)
{
  auto harness = std::make_unique<ModuleHarness>(configuration);
  for(const char* file : {"config/JointCalibration.cfg", "config/RobotDimensions.cfg"})
    EXPECT_TRUE(testsupport::copyShipped(file, harness->workDir()));
  harness->writeFile("config/KinectController.cfg", keys);
  EXPECT_TRUE(harness->init());
  return harness;
}

/** Sends a datagram to the module from a loopback address of its own. */
void sendFrom(const char* host, const std::string& text)
{
  net::UDPSocket socket;
  socket.bind(net::Addr(0, host));
  ASSERT_EQ(socket.send(text.data(), text.size(), net::Addr(KinectController::port, "127.0.0.1")),
            static_cast<int>(text.size()));
}

float degrees(const JointRequest& request, int joint)
{
  return static_cast<float>(request.joints[joint].angle * 180.0 / pi);
}

/** A request whose joints are all at 5 degrees with hardness 0.5, to see what is written. */
void preset(JointRequest& request)
{
  for(int j = 0; j < numOfJoints; ++j)
  {
    request.joints[j].angle = static_cast<float>(fromDegrees(5.0));
    request.joints[j].hardness = 0.5f;
  }
}
} // namespace

// One test for everything that goes through the fixed port, so that no two
// runs of this program listen on it at once.
TEST(KinectControllerTest, DatagramsFromTheSenderMoveTheJoints)
{
  std::unique_ptr<ModuleHarness> harness = startKinect("");
  harness->runCycles(1);
  JointRequest& request = *harness->get<JointRequest>();
  preset(request);

  // No datagram: nothing changes.
  harness->runCycles(1);
  EXPECT_NEAR(degrees(request, headYaw), 5.f, 1e-4);

  sendFrom("127.0.0.1", "10 -20 30 0 0 0 -30 0 0 0");
  harness->runCycles(1);
  const float expected[] = {10, -20, 30, 0, 0, 0, -30, 0, 0, 0};
  for(int j = 0; j < 10; ++j)
  {
    EXPECT_NEAR(degrees(request, j), expected[j], 1e-4) << "joint " << j;
    EXPECT_FLOAT_EQ(request.joints[j].hardness, 1.f);
  }
  for(int j = lHipYawPitch; j < numOfJoints; ++j)
  {
    EXPECT_NEAR(degrees(request, j), 5.f, 1e-4) << "leg joint " << j;
    EXPECT_FLOAT_EQ(request.joints[j].hardness, 0.5f);
  }

  // Another address of this machine is not the configured sender.
  sendFrom("127.0.0.2", "40 40 40 40 40 40 40 40 40 40");
  harness->runCycles(1);
  EXPECT_NEAR(degrees(request, headYaw), 10.f, 1e-4);

  // Two datagrams in one cycle: the later wins. Values that are not finite
  // are dropped; angles beyond a joint's limits are clamped (head pitch +-45).
  sendFrom("127.0.0.1", "1 1 1 1 1 1 1 1 1 1");
  sendFrom("127.0.0.1", "nan 60 inf 2 -nan 3 4 5 6 7");
  harness->runCycles(1);
  EXPECT_NEAR(degrees(request, headYaw), 1.f, 1e-4);
  EXPECT_NEAR(degrees(request, headPitch), 45.f, 1e-4);
  EXPECT_NEAR(degrees(request, lShoulderPitch), 1.f, 1e-4);
  EXPECT_NEAR(degrees(request, lShoulderRoll), 2.f, 1e-4);
  EXPECT_NEAR(degrees(request, lElbowYaw), 1.f, 1e-4);
  EXPECT_NEAR(degrees(request, rElbowRoll), 7.f, 1e-4);

  // An address the socket cannot be bound to is reported and ends the program with status 1.
  harness.reset(); // one controller at a time
  ASSERT_FALSE(stopRequested.load());
  std::unique_ptr<ModuleHarness> second;
  const std::string output = ModuleHarness::captureOutput([&] {
    second = std::make_unique<ModuleHarness>("[main]\nKinectController JointRequest\n");
    second->writeFile("config/KinectController.cfg", "address=192.0.2.1\n"); // not an address of this machine
    ASSERT_TRUE(second->init());
    second->runCycles(1);
  });
  EXPECT_NE(output.find("KinectController: cannot listen on 192.0.2.1:32771"), std::string::npos) << output;
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(exitStatus.load(), 1);
  stopRequested = false;
  exitStatus = 0;
}

TEST(KinectControllerTest, NumbersFollowTheDrivenGroups)
{
  struct Case
  {
    const char* keys;
    const char* text;
    int joint;
    float degrees;
  };
  const Case cases[] = {
    {"control_arm_left=0\n", "0 0 45 0 0 0", rShoulderPitch, 45.f}, // the third number is the right arm's
    {"control_arm_left=0\n", "0 0 45 0 0 0", lShoulderPitch, 5.f},  // not driven: unchanged
    {"control_leg_right=1\ncontrol_arm_left=0\ncontrol_arm_right=0\n", "0 0 1 2 3 4 5 6", rHipRoll, 2.f},
    {"", "10 20", lShoulderPitch, 0.f},                              // missing numbers give 0
    {"", "10 20 abc 3x", lShoulderRoll, 3.f},                          // the numeric prefix of a word
    {"", "10 20 abc 3x", lShoulderPitch, 0.f},
    {"", "1 2 3 4 5 6 7 8 9 10 11 12", rElbowRoll, 10.f},           // extra numbers are ignored
  };
  for(const Case& c : cases)
  {
    // Without a calibration nothing is clamped; no cycle runs, so the module
    // never binds the port.
    ModuleHarness harness("[main]\nKinectController JointRequest\n");
    harness.writeFile("config/KinectController.cfg", std::string(c.keys) + "active_hardness=0.75\naddress=192.0.2.1\n");
    ASSERT_TRUE(harness.init());
    JointRequest request;
    preset(request);
    harness.module<KinectController>()->applyAngles(c.text, request, nullptr);
    EXPECT_NEAR(degrees(request, c.joint), c.degrees, 1e-4) << c.keys << " / " << c.text;
    if(c.degrees != 5.f)
    {
      EXPECT_FLOAT_EQ(request.joints[c.joint].hardness, 0.75f);
    }
  }
}
