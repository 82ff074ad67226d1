// An arm motion in the real agent: a developer sets the debug value
// "ArmMotion" and the left arm moves on the fake server, faded in over the
// dead body (a remote program requests DEAD through a "network" line every
// cycle). Joint speed control runs with p_factor 1 and d_factor 0 and the
// server reports every joint at 0, so each effector value is the commanded
// angle (deg/s).

#include "support/SimulatedBody.h"
#include "modules/motion/ArmMotionPlayer.h"
#include "modules/motion/IKArmMotion.h"
#include "modules/motion/representations/MotionRequest.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
const std::string armModules = "[main]\nDebugModule\n" + testsupport::jointPerceptionModules +
                               "MotionConfigLoader JointCalibration\n"
                               "MotionConfigLoader RobotDimensions\n"
                               "RobotModelProvider FKModel\n"
                               "network MotionRequest\n" +
                               testsupport::motionModules + "IKArmMotion ArmMotionOutput\n" +
                               testsupport::effectorModules;

// Three keyframes of the left arm: down, forward, out to the side.
const char* const testMotion = "[leftArm]\n"
                               "left 20 110 -215  0 0 0   0 0  1 100\n"
                               "left 150 110 -80  0 0 0   0 0  1 500\n"
                               "left 40 230 -110  0 0 0   0 0  1 500\n";

constexpr double degreesPerRadian = 180.0 / 3.14159265358979323846;

/** The agent's clock (ms) for a perception at `time`: the time as sent (two decimals, read as a float) times 1000, truncated. */
int agentTimeMs(double time)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.2f", time);
  return static_cast<int>(static_cast<float>(std::strtod(text, nullptr)) * 1000.0);
}

class ArmMotionAgentTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    s.writeModules(armModules);
    s.agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    s.copyShipped("config/RobotDimensions.cfg");
    s.copyShipped("config/JointCalibration.cfg");
    s.agent.writeFile("motions/test.mot", testMotion);
    s.useDebugPort();
    request.motion = MotionId::DEAD;
  }

  // Starts the agent, runs one cycle and connects a developer in the text form.
  void start()
  {
    ASSERT_TRUE(s.start());
    cycle();
    ASSERT_TRUE(s.connectDebug());
  }

  // One cycle: the perception at `time` and the DEAD request; the agent's reply as effector values.
  std::map<std::string, double> cycle()
  {
    const std::string reply = s.exchange(testsupport::jointPerception(time, 1), [this] {
      if(!remote.isConnected())
      {
        EXPECT_TRUE(remote.acceptAndReadRequests(1)) << agent.output();
      }
      EXPECT_TRUE(remote.send(request));
    });
    time += 0.02;
    return testsupport::effectorValues(reply);
  }

  // Ends the agent in order; the cycle it waits in needs the request, too.
  void stop()
  {
    ASSERT_TRUE(s.stop(testsupport::jointPerception(time, 1), [this] { remote.send(request); }));
  }

  testsupport::AgentScenario s;
  testsupport::AgentProcess& agent = s.agent;
  testsupport::NetworkPeer& remote = s.useNetworkPeer();
  MotionRequest request;
  double time = 10.0;
};
} // namespace

TEST_F(ArmMotionAgentTest, SetOverTheDebugPortMovesTheLeftArmOnTheServer)
{
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(s.debug.sendLine("set ArmMotion test"));

  // The same motion played here, to know the angles of every cycle.
  IKArmMotion::MotionTable table;
  agent.writeFile("motions/expected.mot", testMotion);
  IKArmMotion::loadFile(agent.path("motions/expected.mot"), "expected", table);
  ArmMotionPlayer player(table["expected"].leftArmFrames);
  const RobotDimensions dimensions = simulatedDimensions();
  const JointCalibration calibration = simulatedCalibration();
  JointValues expected;

  const char* const leftArm[4] = {"lae1", "lae2", "lae3", "lae4"};
  const char* const rightArm[4] = {"rae1", "rae2", "rae3", "rae4"};
  int started = -1; // the cycle in which the motion started
  int startMs = 0;
  for(int i = 0; i < 100 && (started < 0 || i < started + 40); ++i)
  {
    const int nowMs = agentTimeMs(time);
    std::map<std::string, double> values = cycle();
    ASSERT_EQ(values.size(), 22u) << agent.output();
    if(started < 0 && values["lae1"] == 0.0)
      continue;
    if(started < 0)
    {
      started = i;
      startMs = nowMs;
    }
    const int elapsedMs = nowMs - startMs;
    player.step(elapsedMs, expected, dimensions, calibration);
    // The arm motion's weight rises by 0.01 per cycle over the dead body (at 0).
    const double weight = 0.01 * (i - started + 1);
    for(int j = 0; j < 4; ++j)
    {
      const double commanded = weight * expected[2 + j].angle * degreesPerRadian;
      EXPECT_NEAR(values[leftArm[j]], commanded, 1e-3 + 1e-4 * std::fabs(commanded))
        << leftArm[j] << " " << elapsedMs << " ms after the start";
      EXPECT_EQ(values[rightArm[j]], 0.0) << rightArm[j];
    }
    EXPECT_EQ(values["he1"], 0.0);
    EXPECT_EQ(values["lle1"], 0.0);
  }
  ASSERT_GE(started, 0) << "the arm never moved\n" << agent.output();
  EXPECT_EQ(agent.output().find("IKArmMotion: "), std::string::npos) << agent.output();

  stop();
}

TEST_F(ArmMotionAgentTest, UnknownNamesAndUnreachablePosesLeaveTheArmsAlone)
{
  // Both keyframes at the left shoulder (0, 98, -40 in the file frame).
  agent.writeFile("motions/shoulder.mot", "[leftArm]\nleft 0 98 -40 0 0 0 0 0 1 100\nleft 0 98 -40 0 0 0 0 0 1 100\n");
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(s.debug.sendLine("set ArmMotion nosuch"));
  const std::string message = "IKArmMotion: no arm motion \"nosuch\" with two keyframes in ./motions/\n";
  for(int i = 0; i < 30; ++i)
  {
    std::map<std::string, double> values = cycle();
    for(const auto& value : values)
      EXPECT_EQ(value.second, 0.0) << value.first;
  }
  const std::string output = agent.output();
  ASSERT_NE(output.find(message), std::string::npos) << output;
  EXPECT_EQ(output.find(message), output.rfind(message)) << "reported more than once:\n" << output;

  ASSERT_TRUE(s.debug.sendLine("set ArmMotion shoulder"));
  for(int i = 0; i < 10; ++i)
  {
    std::map<std::string, double> values = cycle();
    for(const auto& value : values)
      EXPECT_EQ(value.second, 0.0) << value.first;
  }
  EXPECT_TRUE(agent.waitForOutput("IKArmMotion: arm pose not reachable\n", 2000)) << agent.output();

  stop();
}
