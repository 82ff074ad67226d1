// The goalie motion in the real agent against the fake simulation server:
// a developer switches the debug request "goalieLF" on and off over the debug
// port; joystick, ball, torso pose and the motion request come from a remote
// program through "network" lines. Joint speed control runs with p_factor 1
// and d_factor 0 and the server reports every joint at 0, so each effector
// value is the commanded angle (deg/s).

#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/tools/representations/JoystickData.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using testsupport::effectorValues;
using testsupport::shippedFile;

namespace
{
const std::string goalieModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                  "Parser FrameInfo\n"
                                  "Parser PlayerInfo\n"
                                  "Parser SensorData\n"
                                  "Parser JointData\n"
                                  "MotionConfigLoader JointCalibration\n"
                                  "MotionConfigLoader RobotDimensions\n"
                                  "RobotModelProvider FKModel\n"
                                  "TorsoAngleEstimator TorsoAngles\n"
                                  "TorsoAngleEstimator UprightVec\n"
                                  "network JoystickData\n"
                                  "network BallPos\n"
                                  "network TorsoPose\n"
                                  "network MotionRequest\n" +
                                  testsupport::motionModules + "GoalieMotion GoalieMotionOutput\n" +
                                  testsupport::effectorModules;

/** The goalie's perception at `time` (s) with the joint angles (deg, by perceptor name; others 0). */
std::string perception(double time, const std::map<std::string, double>& angles = {})
{
  return testsupport::jointPerception(time, 1, angles);
}

/** Lines of `text` from `from` on that start with "state ". */
std::vector<std::string> stateLines(const std::string& text, std::size_t from)
{
  std::vector<std::string> lines;
  for(std::size_t at = text.find("state ", from); at != std::string::npos; at = text.find("state ", at + 1))
    if(at == 0 || text[at - 1] == '\n')
      lines.push_back(text.substr(at, text.find('\n', at) - at));
  return lines;
}

class GoalieAgentTest : public ::testing::Test
{
protected:
  // Starts the agent with the goalie's modules on a body of these dimensions (RobotDimensions.cfg).
  void start(const std::string& robotDimensions)
  {
    s.writeModules(goalieModules);
    agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
    agent.writeFile("config/RobotDimensions.cfg", robotDimensions);
    s.copyShipped("config/JointCalibration.cfg");
    s.useDebugPort();
    ASSERT_TRUE(s.start());
  }

  // One cycle: the perception with the joints at these angles and the remote
  // representations; returns the reply's effector values.
  std::map<std::string, double> cycle(const std::map<std::string, double>& angles = {})
  {
    const std::string reply = s.exchange(perception(time, angles), [&] {
      if(!remote.isConnected())
      {
        EXPECT_TRUE(remote.acceptAndReadRequests(4)) << agent.output();
      }
      for(Representation* representation : remoteRepresentations())
        EXPECT_TRUE(remote.send(*representation));
    });
    time += 0.02;
    return effectorValues(reply);
  }

  // Ends the agent in order: its last cycle waits for the remote representations, too.
  void stop(const std::map<std::string, double>& angles = {})
  {
    ASSERT_TRUE(s.stop(perception(time, angles), [&] {
      for(Representation* representation : remoteRepresentations())
        remote.send(*representation);
    }));
  }

  std::vector<Representation*> remoteRepresentations() { return {&joystick, &ballPos, &torsoPose, &request}; }

  testsupport::AgentScenario s;
  testsupport::AgentProcess& agent = s.agent;
  testsupport::NetworkPeer& remote = s.useNetworkPeer();
  JoystickData joystick;
  BallPos ballPos;
  TorsoPose torsoPose;
  MotionRequest request;
  double time = 10.0;
};
} // namespace

TEST_F(GoalieAgentTest, DebugRequestPlaysHoldsAndReleasesTheGoalieMotion)
{
  // The fake server reports straight legs throughout, and the leg inverse
  // kinematics places the feet from the centre of mass of that measured
  // posture first, where the crouched key frames of the simulated body are
  // not all within reach; with legs 30 mm longer they are, so the timing of
  // the whole motion can be followed.
  std::string dimensions = shippedFile("config/RobotDimensions.cfg");
  dimensions.replace(dimensions.find("lowerLegLength=100"), 18, "lowerLegLength=110");
  dimensions.replace(dimensions.find("upperLegLength=120"), 18, "upperLegLength=140");
  ASSERT_NO_FATAL_FAILURE(start(dimensions));

  // The ball ahead to the left; the torso 30 cm above the ground, upright;
  // the motion request DEAD throughout.
  ballPos.relativePos = Vector2<>(1.0, 1.0);
  torsoPose.translation = Vector3<>(0.0, 0.0, 0.3);
  request.motion = MotionId::DEAD;

  // The state lines printed in the cycle go to `lines`.
  std::size_t seen = 0; // of the agent's output
  const auto cycleWithLines = [&](std::vector<std::string>& lines) {
    const auto values = cycle();
    const std::string output = agent.output();
    lines = stateLines(output, seen);
    seen = output.size();
    return values;
  };
  std::vector<std::string> lines;
  cycleWithLines(lines);
  cycleWithLines(lines);
  EXPECT_TRUE(lines.empty());

  ASSERT_TRUE(s.connectDebug());
  ASSERT_TRUE(s.debug.sendLine("dr goalieLF"));
  int started = -1;
  for(int i = 0; i < 50 && started < 0; ++i)
  {
    cycleWithLines(lines);
    if(!lines.empty())
    {
      started = i;
      EXPECT_EQ(lines, std::vector<std::string>{"state 0  progress 0.000000"});
    }
  }
  ASSERT_GE(started, 0) << agent.output();

  // 60 cycles later (1200 ms) the motion is held 1 % short of key frame 3,
  // the head following the ball: pan atan2(1, 1) = 45 degrees. (The agent's
  // clock is the perception's time as a float, in whole ms: the cycle at
  // 1200 ms may read 1199 ms and show 0.99 of key frame 3 before holding.)
  for(int i = 1; i < 100; ++i)
  {
    const auto values = cycleWithLines(lines);
    ASSERT_EQ(lines.size(), 1u) << i;
    if(i < 60)
    {
      EXPECT_NE(lines[0], "state 3  progress 0.990000") << i;
      continue;
    }
    EXPECT_EQ(lines[0], "state 3  progress 0.990000") << i;
    if(i > 60)
    {
      EXPECT_NEAR(values.at("he1"), 45.0, 0.01) << i;
      EXPECT_NEAR(values.at("he2"), std::atan2(-0.3, 1.0) * 180.0 / 3.14159265358979, 0.01) << i;
    }
  }

  // Off again (the request stays DEAD): key frames 4 to 6 play, and about
  // 0.15 s later the motion ends.
  ASSERT_TRUE(s.debug.sendLine("dr goalieLF off"));
  int released = -1;
  int finished = -1;
  for(int i = 0; i < 200 && finished < 0; ++i)
  {
    cycleWithLines(lines);
    ASSERT_EQ(lines.size(), 1u) << i;
    if(released < 0 && lines[0].rfind("state 3  progress 0.990000", 0) != 0)
      released = i;
    if(lines[0].rfind("state 6  progress 1.", 0) == 0)
      finished = i;
  }
  ASSERT_GE(released, 0) << agent.output();
  ASSERT_GE(finished, 0) << agent.output();
  // The hold's start stamp (now - 98 ms) and the overruns carried into the
  // 50 ms key frames put the end about 7 ms into the cycle (the clock's whole
  // milliseconds move it by one or two).
  const double endProgress = std::stod(lines[0].substr(std::string("state 6  progress ").size()));
  EXPECT_GE(endProgress, 1.0) << lines[0];
  EXPECT_LT(endProgress, 1.4) << lines[0];
  EXPECT_EQ((finished - released) * 20, 140);

  // Idle again: nothing more is printed, the head is dead.
  for(int i = 0; i < 5; ++i)
  {
    const auto values = cycleWithLines(lines);
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(values.at("he1"), 0.0);
  }
  EXPECT_EQ(agent.output().find("not reachable"), std::string::npos) << agent.output();

  stop();
}

TEST_F(GoalieAgentTest, RequestedGoalieMotionTakesTheBodyThroughTheSelector)
{
  ASSERT_NO_FATAL_FAILURE(start(shippedFile("config/RobotDimensions.cfg")));

  // The robot stands in a crouch (deg); with straight legs the ankles would
  // already be at the very end of the legs' reach.
  const std::map<std::string, double> crouch = {{"llj3", 30.0}, {"rlj3", 30.0}, {"llj4", -60.0}, {"rlj4", -60.0},
                                                {"llj5", 30.0}, {"rlj5", 30.0}, {"laj1", -90.0}, {"raj1", -90.0}};
  request.motion = MotionId::GOALIE_MOTION;
  const auto legsMoved = [](const std::map<std::string, double>& values) {
    double largest = 0.0;
    for(const char* leg : {"lle2", "lle3", "lle4", "lle5", "lle6", "rle2", "rle3", "rle4", "rle5", "rle6"})
      largest = std::max(largest, std::fabs(values.at(leg)));
    return largest;
  };

  // Requested from the first cycle on: the selector switches to slot 17 at
  // once (from DEAD), and the goalie motion's legs and arms replace the dead
  // body, which would hold the measured crouch (all effectors 0).
  for(int i = 0; i < 20; ++i)
    cycle(crouch);
  auto values = cycle(crouch);
  EXPECT_GT(legsMoved(values), 3.0) << agent.output();
  EXPECT_GT(std::fabs(values.at("lae2")), 1.0) << agent.output();
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 17\n", 2000)) << agent.output();

  // Another motion requested: the goalie motion keeps the body while it plays.
  request.motion = MotionId::WALK;
  for(int i = 0; i < 10; ++i)
    EXPECT_GT(legsMoved(cycle(crouch)), 3.0) << i;
  // When it is over (measured in a fixed crouch the feet leave the legs' reach
  // on the way, which ends it early; see the motion's own tests) the selector
  // fades to the walk (the stand-in's joints are all 0: effectors minus the
  // crouch).
  for(int i = 0; i < 220; ++i)
    cycle(crouch);
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 0\n", 2000)) << agent.output();
  for(int i = 0; i < 60; ++i)
    values = cycle(crouch);
  EXPECT_NEAR(values.at("lle4"), 60.0, 0.01);
  EXPECT_NEAR(values.at("rle3"), -30.0, 0.01);

  stop(crouch);
}
