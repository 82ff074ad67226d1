// The gamepad is played by a FIFO standing in for the joystick device: this
// machine has no joystick driver. The FIFO carries the driver's 8-byte events;
// the device queries for counts and name fail on it, as on any non-joystick file.

#include "JoystickFifo.h"

#include "modules/motion/representations/MotionId.h"
#include "modules/tools/JoystickModule.h"
#include "modules/tools/representations/JoystickBehaviorOutput.h"
#include "modules/tools/representations/JoystickData.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using testsupport::ModuleHarness;

namespace
{
class JoystickModuleTest : public ::testing::Test
{
protected:
  /** A harness whose joystick device is a FIFO that this test writes. */
  void start()
  {
    harness = std::make_unique<ModuleHarness>("[main]\nJoystickModule JoystickData\nJoystickModule JoystickBehaviorOutput\n");
    fifo = std::make_unique<toolstest::JoystickFifo>(harness->workDir() + "/js0");
    harness->writeFile("config/JoystickModule.cfg", "device=" + fifo->path() + "\n");
    ASSERT_TRUE(harness->init());
  }

  void button(int number, bool down) { fifo->button(number, down); }
  void axis(int number, short value) { fifo->axis(number, value); }

  std::string cycle()
  {
    return ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  }

  /** Press (in one cycle) and release (in the next) of a button. */
  void click(int number)
  {
    button(number, true);
    cycle();
    button(number, false);
    cycle();
  }

  const JoystickData& data() { return *harness->get<JoystickData>(); }
  const JoystickBehaviorOutput& output() { return *harness->get<JoystickBehaviorOutput>(); }
  int motion() { return output().skillRequest.motionRequest.motion; }

  std::unique_ptr<ModuleHarness> harness;
  std::unique_ptr<toolstest::JoystickFifo> fifo;
};
} // namespace

TEST_F(JoystickModuleTest, WithoutADeviceEverythingStaysOff)
{
  harness = std::make_unique<ModuleHarness>("[main]\nJoystickModule JoystickData\nJoystickModule JoystickBehaviorOutput\n");
  harness->writeFile("config/JoystickModule.cfg", "device=" + harness->workDir() + "/none\n");
  ASSERT_TRUE(harness->init());
  EXPECT_EQ(cycle(), "");
  EXPECT_FALSE(data().connected);
  EXPECT_FALSE(data().changed);
  EXPECT_FALSE(output().active);
}

TEST_F(JoystickModuleTest, OpeningReportsTheDeviceAndSwallowsItsInitialState)
{
  start();
  axis(1, -32767); // pending before the device is opened
  const std::string opened = cycle();
  EXPECT_EQ(opened, "Name: Unknown Axes: 0 Buttons: 0\n");
  EXPECT_EQ(cycle(), ""); // named once per opening
  EXPECT_TRUE(data().connected);
  EXPECT_FALSE(data().changed);
  EXPECT_EQ(data().axes[1], 0.0); // shown from the next cycle with an event

  axis(0, 16384);
  cycle();
  EXPECT_TRUE(data().changed);
  EXPECT_NEAR(data().axes[1], -1.0, 1e-12);
  EXPECT_NEAR(data().axes[0], 16384 / 32767.0, 1e-12);
}

TEST_F(JoystickModuleTest, ButtonFlagsAndNumbersBeyondTheRecord)
{
  start();
  cycle();
  button(4, true);
  button(12, true); // stored by the reader, but beyond the record's 12 buttons
  axis(6, 1000);
  harness->enableLog();
  std::string logged = cycle();
  EXPECT_NE(logged.find("[JoystickModule] button 4 state: 1\n"), std::string::npos) << logged;
  EXPECT_TRUE(data().buttons[4]);
  EXPECT_TRUE(data().pressed[4]);
  EXPECT_FALSE(data().released[4]);

  // A cycle without events keeps the flags of the last cycle that had some.
  cycle();
  EXPECT_FALSE(data().changed);
  EXPECT_TRUE(data().pressed[4]);

  button(4, false);
  cycle();
  EXPECT_FALSE(data().buttons[4]);
  EXPECT_FALSE(data().pressed[4]);
  EXPECT_TRUE(data().released[4]);

  // A short read is reported; the device stays open.
  const char partial[5] = {1, 2, 3, 4, 5};
  fifo->write(partial, sizeof(partial));
  EXPECT_NE(cycle().find("Unexpected bytes from joystick: 5\n"), std::string::npos);
  EXPECT_TRUE(data().connected);
}

TEST_F(JoystickModuleTest, Button9SwitchesControlAndTheButtonsChooseTheMotion)
{
  start();
  cycle();
  // Press and release read by one poll: the release clears the press, no switch.
  button(9, true);
  button(9, false);
  cycle();
  EXPECT_FALSE(output().active);

  click(9);
  EXPECT_TRUE(output().active);
  EXPECT_EQ(output().skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(motion(), MotionId::STAND);

  // Walk: full forward deflection of axis 1 is 500 mm/s forward.
  axis(1, -32767);
  axis(0, 16384);
  axis(2, -32767);
  button(6, true);
  cycle();
  EXPECT_EQ(motion(), MotionId::WALK);
  const Pose2D& walk = output().skillRequest.motionRequest.walkRequest;
  EXPECT_NEAR(walk.translation.x, 500.0, 1e-9);
  EXPECT_NEAR(walk.translation.y, -500.0 * 16384 / 32767.0, 1e-9);
  EXPECT_NEAR(walk.rotation, 2.0, 1e-9);

  // Button 0 wins over walking; the walk speed stays in the request.
  button(0, true);
  cycle();
  EXPECT_EQ(motion(), MotionId::KICK_2);
  EXPECT_NEAR(output().skillRequest.motionRequest.walkRequest.translation.x, 500.0, 1e-9);
  button(0, false);
  button(6, false);
  button(2, true);
  cycle();
  EXPECT_EQ(motion(), MotionId::KICK_3);
  button(2, false);

  // The goalie motion stays after button 3 is let go, until walking again.
  button(3, true);
  cycle();
  EXPECT_EQ(motion(), MotionId::GOALIE_MOTION);
  button(3, false);
  cycle();
  cycle();
  EXPECT_EQ(motion(), MotionId::GOALIE_MOTION);
  button(6, true);
  cycle();
  EXPECT_EQ(motion(), MotionId::WALK);

  click(9);
  EXPECT_FALSE(output().active);
}
