// Motion control in the real agent, against a fake simulation server on a
// loopback port. Joint speed control runs with p_factor 1 and d_factor 0, so
// every effector value is the commanded minus the reported angle (deg/s).
// Requests reach the agent as a remote program would send them: through
// "network" lines of the module configuration, served by this test.

#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using testsupport::effectorModules;
using testsupport::effectorTexts;
using testsupport::jointPerceptionModules;
using testsupport::motionModules;

namespace
{
/** A perception of player 3 at the given time (s) with the given reported angles (deg) by perceptor name; others 0. */
std::string perception(double time, const std::map<std::string, double>& angles = {})
{
  return testsupport::jointPerception(time, 3, angles);
}

class MotionAgentTest : public ::testing::Test
{
protected:
  /** Starts the agent with this module configuration and waits for its scene message. */
  void start(const std::string& modules, const std::vector<std::string>& arguments = {})
  {
    s.writeModules(modules);
    s.agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    s.useDebugPort();
    ASSERT_TRUE(s.start(arguments));
  }

  /**
   * One cycle: the perception, then (for the first cycle after accepting the
   * agent's `requests` requests) the representations; returns the reply.
   */
  std::string cycle(const std::string& message, const std::vector<Representation*>& sent = {}, int requests = 0)
  {
    return s.exchange(message, [&] {
      if(requests > 0)
      {
        EXPECT_TRUE(remote.acceptAndReadRequests(requests)) << "no requests";
      }
      for(Representation* representation : sent)
        EXPECT_TRUE(remote.send(*representation));
    });
  }

  testsupport::AgentScenario s;
  testsupport::NetworkPeer& remote = s.useNetworkPeer();
  testsupport::AgentProcess& agent = s.agent;
};
} // namespace

TEST_F(MotionAgentTest, SpeedKickNineThenTwo)
{
  start("[main]\n" + jointPerceptionModules + "network MotionRequest\n" + motionModules + effectorModules);
  MotionRequest request;
  request.motion = MotionId::KICK_9;
  request.kickSpeed = 2.5;

  // 2.5 rad/s is 143.239 deg/s; the speeds pass joint speed control unchanged.
  auto values = effectorTexts(cycle(perception(10.0), {&request}, 1));
  const std::map<std::string, std::string> kick9 = {
    {"lae1", "-143.239"}, {"rae1", "-143.239"}, {"lle3", "-143.239"}, {"lle5", "143.239"},
    {"rle2", "143.239"},  {"rle3", "143.239"},  {"lle2", "0"},        {"rle5", "0"},
    {"he1", "0"},         {"lae2", "0"}};
  for(const auto& expected : kick9)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first << "\n" << agent.output();
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick type 9\n", 20000)) << agent.output();

  // 20 ms later kick 2 is requested at another speed: kick 9 goes on.
  request.motion = MotionId::KICK_2;
  request.kickSpeed = 1.0;
  values = effectorTexts(cycle(perception(10.02), {&request}));
  for(const auto& expected : kick9)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first;
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick continued 9\n", 20000)) << agent.output();

  // 40 ms after the start kick 2 runs.
  values = effectorTexts(cycle(perception(10.04), {&request}));
  const std::map<std::string, std::string> kick2 = {
    {"lae1", "-57.2958"}, {"rae1", "-57.2958"}, {"lle2", "57.2958"}, {"lle3", "57.2958"}, {"lle5", "0"},
    {"rle2", "-57.2958"}, {"rle3", "-57.2958"}, {"rle5", "57.2958"}};
  for(const auto& expected : kick2)
    EXPECT_EQ(values[expected.first], expected.second) << expected.first;
  EXPECT_TRUE(agent.waitForOutput("[KickMotion] kick type 2\n", 20000)) << agent.output();

  // Back to DEAD: angles held, nothing moves.
  request.motion = MotionId::DEAD;
  cycle(perception(10.06), {&request});
  values = effectorTexts(cycle(perception(10.08), {&request}));
  for(const auto& value : values)
    EXPECT_EQ(value.second, "0") << value.first;
}

TEST_F(MotionAgentTest, SelectionFadesOverTheDebugPort)
{
  start("[main]\nDebugModule\n" + jointPerceptionModules + "network MotionRequest\n" + motionModules + effectorModules,
        {"-c", "MotionSelector.ratioStepSize=0.5"});
  MotionRequest request;
  request.motion = MotionId::WALK;
  cycle(perception(10.0), {&request}, 1);

  // From the next cycle on, every cycle's selection comes as one watch record.
  ASSERT_TRUE(s.connectDebugBinary("watch representation:MotionSelection\n"));
  cycle(perception(10.02), {&request});
  cycle(perception(10.04), {&request});

  // Special action 16 is "none": nothing plays, so the request decides at once.
  request.motion = MotionId::SPECIAL_ACTION;
  request.specialActionRequest = 16;
  for(int i = 0; i < 3; ++i)
    cycle(perception(10.06 + 0.02 * i), {&request});

  const std::string walk = "[target] 0 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 1.000000 [SPECIAL_ACTION] 0.000000 ";
  const std::string half = "[target] 1 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 0.500000 [SPECIAL_ACTION] 0.500000 ";
  const std::string full = "[target] 1 [DEAD] 0.000000 [STAND] 0.000000 [WALK] 0.000000 [SPECIAL_ACTION] 1.000000 ";
  std::vector<std::string> seen;
  for(std::string record; (seen.empty() || seen.back().find(full) == std::string::npos) &&
                           !(record = s.debug.receiveType(1, 20000)).empty();)
    if(record.find("representation:MotionSelection") != std::string::npos)
      seen.push_back(record);
  std::size_t i = 0;
  while(i < seen.size() && seen[i].find(walk) != std::string::npos)
    ++i;
  ASSERT_GT(i, 0u) << (seen.empty() ? std::string("no records") : seen[0]) << agent.output();
  ASSERT_LT(i + 1, seen.size()) << agent.output();
  EXPECT_NE(seen[i].find(half), std::string::npos) << seen[i];
  EXPECT_NE(seen[i + 1].find(full), std::string::npos) << seen[i + 1];
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 1\n", 20000)) << agent.output();
}

TEST_F(MotionAgentTest, HeadFollowsTheHeadMotionRequest)
{
  start("[main]\n" + jointPerceptionModules + "network MotionRequest\nnetwork HeadMotionRequest\n" + motionModules +
        "HeadMotionControl HeadJointRequest\n" + effectorModules);
  MotionRequest dead; // as constructed
  HeadMotionRequest head;
  head.pan = 0.5;
  head.tilt = 0.0;
  // Steps of 0.0025, 0.005 and 0.005 rad from the head at 0, in degrees.
  const char* const expected[] = {"0.143239", "0.429718", "0.716197"};
  for(int i = 0; i < 3; ++i)
  {
    const std::string reply = cycle(perception(10.0 + 0.02 * i), {&dead, &head}, i == 0 ? 1 : 0);
    auto values = effectorTexts(reply);
    EXPECT_EQ(values["he1"], expected[i]) << "cycle " << i << ": " << reply << agent.output();
    EXPECT_EQ(values["he2"], "0");
    EXPECT_EQ(values["lae1"], "0"); // the rest of the body is dead
  }
}
