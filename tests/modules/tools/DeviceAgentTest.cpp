// The experiment and device modules in the real agent with the shipped
// configuration, against a fake simulation server on a loopback port. The
// gamepad is a FIFO standing in for the joystick device.

#include "JoystickFifo.h"

#include "support/AgentScenario.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

using testsupport::contains;

namespace
{
/** A perception of player 3 at `time` (s) before kick-off: all joints at 0, upright. */
std::string perception(double time)
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team left) (t %.2f) (pm BeforeKickOff))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time, time - 10.0);
  std::string message = text;
  for(const char* name : {"hj1", "hj2", "laj1", "laj2", "laj3", "laj4", "raj1", "raj2", "raj3", "raj4", "llj1",
                          "llj2", "llj3", "llj4", "llj5", "llj6", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"})
    message += std::string("(HJ (n ") + name + ") (ax 0.00))";
  return message;
}

/** The shipped module configuration with more lines at the end of its one process. */
std::string shippedModulesWith(const std::string& lines)
{
  return testsupport::shippedFile("config/modules.cfg") + "\n" + lines;
}

class DeviceAgentTest : public ::testing::Test
{
protected:
  void start(const std::string& extraModules)
  {
    s.copyShipped("config");
    s.copyShipped("actions");
    s.copyShipped("Kicks");
    s.copyShipped("motions");
    s.writeModules(shippedModulesWith(extraModules));
    s.useDebugPort();
    ASSERT_TRUE(s.start());
  }

  /** One cycle at the current time; the clock then moves on by 20 ms. */
  std::string cycle()
  {
    const std::string reply = s.exchange(perception(now));
    now += 0.02;
    return reply;
  }

  testsupport::AgentScenario s;
  double now = 10.0;
};
} // namespace

TEST_F(DeviceAgentTest, TheGameLogHasALinePerCycleForItsPlayer)
{
  ASSERT_NO_FATAL_FAILURE(start("PlovikLog\n"));
  for(int i = 0; i < 3; ++i)
    cycle();
  ASSERT_TRUE(s.stop(perception(now)));
  std::ifstream log(s.agent.path("agent03.log"));
  std::string first;
  ASSERT_TRUE(std::getline(log, first)) << s.agent.output();
  EXPECT_EQ(first.rfind("  0.00  0 BEFORE_KICKOFF   3 0 ", 0), 0u) << first;
  int lines = 1;
  for(std::string line; std::getline(log, line);)
    ++lines;
  EXPECT_GE(lines, 3);
}

TEST_F(DeviceAgentTest, TheJoystickTakesOverTheBehaviourAndWalks)
{
  toolstest::JoystickFifo gamepad(s.agent.path("js0"));
  s.agent.writeFile("config/JoystickModule.cfg", "device=" + gamepad.path() + "\n");
  ASSERT_NO_FATAL_FAILURE(start("JoystickModule JoystickData\nJoystickModule JoystickBehaviorOutput\n"));
  for(int i = 0; i < 3; ++i)
    cycle();
  EXPECT_TRUE(contains(s.agent.output(), "Name: Unknown Axes: 0 Buttons: 0\n")) << s.agent.output();

  // Button 9 pressed in one cycle and released in a later one switches control on.
  gamepad.button(9, true);
  cycle();
  gamepad.button(9, false);
  cycle();
  EXPECT_TRUE(s.waitForOutputCount("active behavior: JoystickBehavior", 1)) << s.agent.output();

  // Button 6 held with axis 1 fully forward: about 500 mm/s forward.
  gamepad.axis(1, -32767);
  gamepad.button(6, true);
  cycle();
  ASSERT_TRUE(s.connectDebug());
  const std::string request =
    s.debug.getRepresentations({"SkillRequest"}, [&] { cycle(); })["SkillRequest"];
  EXPECT_TRUE(contains(request, "[motionInt] 0 ")) << request;
  EXPECT_TRUE(contains(request, "[walkRequest] {[rotation] -0.000000 [x] 500.000000 [y] -0.000000 }")) << request;
  ASSERT_TRUE(s.stop(perception(now)));
}
