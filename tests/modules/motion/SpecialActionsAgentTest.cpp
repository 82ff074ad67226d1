// Special actions in the real agent, against a fake simulation server on a
// loopback port: the robot-type variant of an action file, and an action file
// that cannot be read in the middle of a game. The motion request arrives as
// a remote program sends it, through a "network" line. Joint speed control
// runs with p_factor 1 and d_factor 0, so an effector value is the commanded
// minus the reported angle (deg/s); every angle is reported as 0.

#include "modules/motion/representations/MotionRequest.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
const std::string modules = "[main]\n" + testsupport::jointPerceptionModules + "network MotionRequest\n" +
                            testsupport::motionModules + testsupport::effectorModules;

std::string perception(double time)
{
  char text[200];
  std::snprintf(text, sizeof(text), "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm PlayOn))", time);
  return std::string(text) + "(HJ (n laj1) (ax 0.00))(HJ (n raj1) (ax 0.00))";
}

// The value sent for an effector ("lae1"), empty when it is not in the frame.
std::string effector(const std::string& frame, const std::string& name)
{
  const std::string prefix = "(" + name + " ";
  const std::size_t at = frame.find(prefix);
  if(at == std::string::npos)
    return "";
  const std::size_t start = at + prefix.size();
  return frame.substr(start, frame.find(')', start) - start);
}

// A line "keyframe" of an action file with both shoulder pitches at `arms` degrees.
std::string armsKeyframe(int arms)
{
  const std::string a = std::to_string(arms);
  return "0 0 0 0 0 0  0 0 0 0 0 0  " + a + " 0 0 0  " + a + " 0 0 0  100\n";
}

class SpecialActionsAgentTest : public ::testing::Test
{
protected:
  // The shipped action files in the agent's working directory.
  void copyShippedActions()
  {
    for(const char* name : {"stand", "kick_left", "kick_right"})
    {
      const std::string path = std::string("actions/") + name + ".act";
      ASSERT_FALSE(testsupport::shippedFile(path).empty()) << name;
      s.copyShipped(path);
    }
  }

  void start()
  {
    s.writeModules(modules);
    agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    ASSERT_TRUE(s.start({"-c", "MotionSelector.ratioStepSize=1"}));
  }

  /** One cycle: the perception (and the request), then the agent's reply. */
  std::string cycle(MotionRequest* request = nullptr, bool firstRequest = false)
  {
    const std::string message = perception(time);
    time += 0.02;
    return s.exchange(message, [&] {
      if(firstRequest)
      {
        EXPECT_TRUE(sender.acceptAndReadRequests(1)) << "no request";
      }
      if(request)
      {
        EXPECT_TRUE(sender.send(*request));
      }
    });
  }

  // Plays the request until the shoulder command holds still; returns it.
  std::string settledShoulder(MotionRequest& request)
  {
    std::string previous = "(none)";
    std::string value = effector(cycle(&request, true), "lae1");
    for(int i = 0; i < 20 && value != previous; ++i)
    {
      previous = value;
      value = effector(cycle(&request), "lae1");
    }
    return value;
  }

  testsupport::AgentScenario s;
  testsupport::NetworkPeer& sender = s.useNetworkPeer();
  testsupport::FakeSimServer& server = s.server;
  testsupport::AgentProcess& agent = s.agent;
  double time = 10.0;
};
} // namespace

TEST_F(SpecialActionsAgentTest, RobotTypeVariantOfAnActionFile)
{
  agent.writeFile("config/SimSparkConnection.cfg", "robotType=1\n");
  agent.writeFile("actions/kick_left.act", armsKeyframe(-20) + armsKeyframe(-20));
  agent.writeFile("actions/kick_left.act.1", armsKeyframe(-40) + armsKeyframe(-40));
  start();
  EXPECT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg 1)(syn)");
  MotionRequest request;
  request.motion = MotionId::KICK_LEFT;
  EXPECT_EQ(settledShoulder(request), "-40") << agent.output();
}

TEST_F(SpecialActionsAgentTest, WithoutVariantThePlainFilePlays)
{
  agent.writeFile("config/SimSparkConnection.cfg", "robotType=1\n");
  agent.writeFile("actions/kick_left.act", armsKeyframe(-20) + armsKeyframe(-20));
  agent.writeFile("actions/kick_left.act.2", armsKeyframe(-40) + armsKeyframe(-40)); // another type's
  start();
  MotionRequest request;
  request.motion = MotionId::KICK_LEFT;
  EXPECT_EQ(settledShoulder(request), "-20") << agent.output();
}

// The generated reader ended the program with status 2 when a read failed.
TEST_F(SpecialActionsAgentTest, UnreadableActionFileDoesNotEndTheGame)
{
  copyShippedActions();
  ASSERT_EQ(std::remove(agent.path("actions/kick_right.act").c_str()), 0);
  agent.writeFile("actions/kick_right.act/placeholder", ""); // a directory named like the action file
  start();

  MotionRequest request;
  request.motion = MotionId::STAND;
  // The shipped stand lowers the arms to -90 degrees.
  EXPECT_EQ(settledShoulder(request), "-90") << agent.output();
  EXPECT_TRUE(agent.waitForOutput("Could not read actions/kick_right.act: input in flex scanner failed (Is a directory)\n", 2000))
    << agent.output();

  // The broken kick is asked for: nothing plays, and the game goes on.
  request.motion = MotionId::KICK_RIGHT;
  for(int i = 0; i < 10; ++i)
    ASSERT_NE(cycle(&request).find("(syn)"), std::string::npos) << agent.output();
  EXPECT_TRUE(agent.isRunning());
  request.motion = MotionId::KICK_LEFT; // the other kick still plays
  EXPECT_EQ(effector(cycle(&request), "lae1"), "-90");

  ASSERT_TRUE(s.stop(perception(time)));
}
