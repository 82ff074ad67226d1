// The goalie motion in the real agent against the fake simulation server:
// a developer switches the debug request "goalieLF" on and off over the debug
// port; joystick, ball, torso pose and the motion request come from a remote
// program through "network" lines. Joint speed control runs with p_factor 1
// and d_factor 0 and the server reports every joint at 0, so each effector
// value is the commanded angle (deg/s).

#include "GoalieAgentSupport.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/tools/representations/JoystickData.h"
#include "support/AgentProcess.h"
#include "support/FakeSimServer.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using testsupport::AgentProcess;
using testsupport::FakeSimServer;

namespace
{
const char* const goalieModules = "[main]\n"
                                  "DebugModule\n"
                                  "SimSparkConnection ServerMessage\n"
                                  "SimSparkConnection SimsparkInfo\n"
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
                                  "network MotionRequest\n"
                                  "WalkingEngineStandIn WalkingEngineOutput\n"
                                  "MotionSelector MotionSelection\n"
                                  "SpecialActions SpecialActionsOutput\n"
                                  "DeadMotion DeadMotionOutput\n"
                                  "KickMotion KickMotionOutput\n"
                                  "GoalieMotion GoalieMotionOutput\n"
                                  "MotionCombinator JointRequest\n"
                                  "JointPDControl JointRequestWithSpeeds\n"
                                  "SimSparkSend\n";

std::string shippedFile(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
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
} // namespace

TEST(GoalieAgentTest, DebugRequestPlaysHoldsAndReleasesTheGoalieMotion)
{
  FakeSimServer server;
  goalietest::RemoteProgram remote;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", goalieModules);
  agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
  // On the simulated body key frame 1 of the goalie motion is out of reach of
  // the left leg; with legs 30 mm longer for the inverse kinematics the whole
  // motion plays, so its timing can be followed.
  std::string dimensions = shippedFile("config/RobotDimensions.cfg");
  dimensions.replace(dimensions.find("lowerLegLength=100"), 18, "lowerLegLength=110");
  dimensions.replace(dimensions.find("upperLegLength=120"), 18, "upperLegLength=140");
  agent.writeFile("config/RobotDimensions.cfg", dimensions);
  agent.writeFile("config/JointCalibration.cfg", shippedFile("config/JointCalibration.cfg"));
  const int debugPort = goalietest::freeLoopbackPort();
  agent.start(goalietest::agentOptions(server.port(), debugPort, remote.port));
  ASSERT_TRUE(server.waitForConnection(5000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1)) << agent.output();

  // The ball ahead to the left; the torso 30 cm above the ground, upright;
  // the motion request DEAD throughout.
  JoystickData joystick;
  BallPos ballPos;
  ballPos.relativePos = Vector2<>(1.0, 1.0);
  TorsoPose torsoPose;
  torsoPose.translation = Vector3<>(0.0, 0.0, 0.3);
  MotionRequest request;
  request.motion = MotionId::DEAD;

  double time = 10.0;
  std::size_t seen = 0; // of the agent's output
  bool first = true;
  // One cycle: the perception and the remote representations; returns the
  // reply's effector values and the state lines printed in this cycle.
  const auto cycle = [&](std::vector<std::string>& lines) {
    const std::size_t before = server.frameCount();
    const std::size_t expected = before + (before == 1 ? 2 : 1);
    EXPECT_TRUE(server.send(goalietest::perception(time)));
    if(first)
    {
      EXPECT_TRUE(remote.acceptAndReadRequests(4)) << agent.output();
      first = false;
    }
    for(Representation* representation : std::vector<Representation*>{&joystick, &ballPos, &torsoPose, &request})
      EXPECT_TRUE(remote.send(*representation));
    EXPECT_TRUE(server.waitForFrames(expected, 5000)) << agent.output();
    time += 0.02;
    const std::string output = agent.output();
    lines = stateLines(output, seen);
    seen = output.size();
    return goalietest::effectors(server.frames()[expected - 1]);
  };
  std::vector<std::string> lines;
  cycle(lines);
  cycle(lines);
  EXPECT_TRUE(lines.empty());

  goalietest::DebugLines developer;
  ASSERT_TRUE(developer.connectTo(debugPort)) << agent.output();
  ASSERT_TRUE(developer.send("dr goalieLF"));
  int started = -1;
  for(int i = 0; i < 50 && started < 0; ++i)
  {
    cycle(lines);
    if(!lines.empty())
    {
      started = i;
      EXPECT_EQ(lines, std::vector<std::string>{"state 0  progress 0.000000"});
    }
  }
  ASSERT_GE(started, 0) << agent.output();

  // 80 cycles later (1600 ms) the motion is held 1 % short of key frame 3,
  // the head following the ball: pan atan2(1, 1) = 45 degrees. (The agent's
  // clock is the perception's time as a float, in whole ms: the cycle at
  // 1600 ms may read 1599 ms and show 0.99 of key frame 3 before holding.)
  for(int i = 1; i < 120; ++i)
  {
    const auto values = cycle(lines);
    ASSERT_EQ(lines.size(), 1u) << i;
    if(i < 80)
    {
      EXPECT_NE(lines[0], "state 3  progress 0.990000") << i;
      continue;
    }
    EXPECT_EQ(lines[0], "state 3  progress 0.990000") << i;
    if(i > 80)
    {
      EXPECT_NEAR(values.at("he1"), 45.0, 0.01) << i;
      EXPECT_NEAR(values.at("he2"), std::atan2(-0.3, 1.0) * 180.0 / 3.14159265358979, 0.01) << i;
    }
  }

  // Off again (the request stays DEAD): key frames 4 to 6 play, and about
  // 2.5 s later the motion ends.
  ASSERT_TRUE(developer.send("dr goalieLF off"));
  int released = -1;
  int finished = -1;
  for(int i = 0; i < 200 && finished < 0; ++i)
  {
    cycle(lines);
    ASSERT_EQ(lines.size(), 1u) << i;
    if(released < 0 && lines[0].rfind("state 3  progress 0.990000", 0) != 0)
      released = i;
    if(lines[0].rfind("state 6  progress 1.0", 0) == 0)
      finished = i;
  }
  ASSERT_GE(released, 0) << agent.output();
  ASSERT_GE(finished, 0) << agent.output();
  // The hold's start stamp (now - 98 ms) puts the end about 18 ms into the
  // cycle (the clock's whole milliseconds move it by one or two).
  const double endProgress = std::stod(lines[0].substr(std::string("state 6  progress ").size()));
  EXPECT_GE(endProgress, 1.0) << lines[0];
  EXPECT_LT(endProgress, 1.02) << lines[0];
  EXPECT_EQ((finished - released) * 20, 2500);

  // Idle again: nothing more is printed, the head is dead.
  for(int i = 0; i < 5; ++i)
  {
    const auto values = cycle(lines);
    EXPECT_TRUE(lines.empty()) << lines[0];
    EXPECT_EQ(values.at("he1"), 0.0);
  }
  EXPECT_EQ(agent.output().find("not reachable"), std::string::npos) << agent.output();

  agent.sendSignal(SIGINT);
  server.send(goalietest::perception(time));
  for(Representation* representation : std::vector<Representation*>{&joystick, &ballPos, &torsoPose, &request})
    remote.send(*representation);
  ASSERT_TRUE(agent.wait(5000));
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output();
}

TEST(GoalieAgentTest, RequestedGoalieMotionTakesTheBodyThroughTheSelector)
{
  FakeSimServer server;
  goalietest::RemoteProgram remote;
  AgentProcess agent;
  agent.writeFile("config/modules.cfg", goalieModules);
  agent.writeFile("config/JointPDControl.cfg", "p_factor=1\nd_factor=0\n");
  agent.writeFile("config/RobotDimensions.cfg", shippedFile("config/RobotDimensions.cfg"));
  agent.writeFile("config/JointCalibration.cfg", shippedFile("config/JointCalibration.cfg"));
  agent.start(goalietest::agentOptions(server.port(), goalietest::freeLoopbackPort(), remote.port));
  ASSERT_TRUE(server.waitForConnection(5000)) << agent.output();
  ASSERT_TRUE(server.waitForFrames(1)) << agent.output();

  // The robot stands in a crouch (deg); with straight legs the ankles would
  // already be at the very end of the legs' reach.
  const std::map<std::string, double> crouch = {{"llj3", 30.0}, {"rlj3", 30.0}, {"llj4", -60.0}, {"rlj4", -60.0},
                                                {"llj5", 30.0}, {"rlj5", 30.0}, {"laj1", -90.0}, {"raj1", -90.0}};
  JoystickData joystick;
  BallPos ballPos;
  TorsoPose torsoPose;
  MotionRequest request;
  request.motion = MotionId::GOALIE_MOTION;
  double time = 10.0;
  bool first = true;
  const auto cycle = [&] {
    const std::size_t before = server.frameCount();
    const std::size_t expected = before + (before == 1 ? 2 : 1);
    EXPECT_TRUE(server.send(goalietest::perception(time, crouch)));
    if(first)
    {
      EXPECT_TRUE(remote.acceptAndReadRequests(4)) << agent.output();
      first = false;
    }
    for(Representation* representation : std::vector<Representation*>{&joystick, &ballPos, &torsoPose, &request})
      EXPECT_TRUE(remote.send(*representation));
    EXPECT_TRUE(server.waitForFrames(expected, 5000)) << agent.output();
    time += 0.02;
    return goalietest::effectors(server.frames()[expected - 1]);
  };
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
    cycle();
  auto values = cycle();
  EXPECT_GT(legsMoved(values), 3.0) << agent.output();
  EXPECT_GT(std::fabs(values.at("lae2")), 1.0) << agent.output();
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 17\n", 2000)) << agent.output();

  // Another motion requested: the goalie motion keeps the body while it plays.
  request.motion = MotionId::WALK;
  for(int i = 0; i < 10; ++i)
    EXPECT_GT(legsMoved(cycle()), 3.0) << i;
  // It stops where key frame 1 leaves the left leg's reach on this body (see
  // the motion's own tests); then the selector fades to the walk (the
  // stand-in's joints are all 0: effectors minus the crouch) at 0.02 per cycle.
  for(int i = 0; i < 60; ++i)
    cycle();
  EXPECT_TRUE(agent.waitForOutput("Feet poses not reachable!\n", 2000)) << agent.output();
  for(int i = 0; i < 60; ++i)
    values = cycle();
  EXPECT_NEAR(values.at("lle4"), 60.0, 0.01);
  EXPECT_NEAR(values.at("rle3"), -30.0, 0.01);

  agent.sendSignal(SIGINT);
  server.send(goalietest::perception(time, crouch));
  for(Representation* representation : std::vector<Representation*>{&joystick, &ballPos, &torsoPose, &request})
    remote.send(*representation);
  ASSERT_TRUE(agent.wait(5000));
  EXPECT_EQ(agent.exitStatus(), 0) << agent.output();
}
