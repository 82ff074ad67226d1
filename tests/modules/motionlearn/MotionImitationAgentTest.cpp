// The imitation chain in the real agent with its shipped configuration,
// against the fake simulation server: beams while waiting, trials placed by
// ground truth, the trial limit ending the run.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MotionLearnFeeds.h"
#include "support/AgentScenario.h"
#include "support/ServerTexts.h"

using testsupport::AgentScenario;

namespace
{
constexpr double cycleTime = 0.02; // s, the simulator's

double ramp(int frame, int joint) { return joint == 2 ? 3.0 * frame : 0.0; }

// A perception at `time` with the robot's torso at (x, y), standing upright.
std::string perception(double time, double x, double y)
{
  char truth[160];
  std::snprintf(truth, sizeof(truth), "(GT (mypos (pose %.3f %.3f 0) (up 0 0 1) (z 0.45) (forward 1 0 0)))", x, y);
  std::string message = testsupport::jointPerception(time, 1);
  return message.insert(message.find("(GYR"), truth);
}

std::vector<std::string> arguments(const std::vector<std::string>& more)
{
  std::vector<std::string> all = {"-c", "controller.modules=config/motionlearn-modules.cfg", "-c",
                                  "Parser.parseGroundtruth=1"};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}
} // namespace

TEST(MotionImitationAgent, MissingMotionWaitsWithBeams)
{
  AgentScenario s;
  s.copyShipped("config");
  s.copyShipped("actions");
  s.agent.writeFile("MoLe.log", "x");
  s.useDebugPort();
  ASSERT_TRUE(s.start(arguments({"-c", "MoLeFileReader.file=missing.txt"})));
  std::string answer;
  double time = 0.0;
  for(int i = 0; i < 60; ++i, time += cycleTime)
    answer = s.exchange(perception(time, 2.0, 3.0));
  EXPECT_NE(std::string::npos, answer.find("(beam -1")) << "waiting for the robot at the start pose: " << answer;
  ASSERT_TRUE(s.stop(perception(time, 2.0, 3.0)));
  EXPECT_NE(std::string::npos, s.agent.output().find("Could not open motion file!"));
  EXPECT_EQ("x\n\n", s.agent.readFile("MoLe.log")) << "two line ends per start";
}

TEST(MotionImitationAgent, TrialLimitEndsTheRun)
{
  AgentScenario s;
  s.copyShipped("config");
  s.copyShipped("actions");
  s.agent.writeFile("motion.txt", motionlearntest::motionText(10, ramp, "0 1 0"));
  s.useDebugPort();
  ASSERT_TRUE(s.start(arguments({"-c", "MoLeFileReader.file=motion.txt", "-c", "MoLeControl.timeLimitMinutes=2"})));
  double time = 0.0;
  int beams = 0, cycles = 0;
  // Away from the start pose for a second, then standing on it.
  for(; cycles < 1000 && s.agent.isRunning() && s.server.isConnected(); ++cycles, time += cycleTime)
  {
    const bool placed = time > 2.0;
    const std::string answer = s.server.exchange(perception(time, placed ? -1.0 : 1.0, 0.0), nullptr, 5000);
    if(answer == "(not sent)" || answer == "(no answer)")
      break;
    beams += answer.find("(beam -1") != std::string::npos;
  }
  ASSERT_TRUE(s.agent.wait(20000)) << s.agent.output();
  EXPECT_EQ(0, s.agent.exitStatus());
  EXPECT_GT(beams, 10) << "beams while the robot is away";
  EXPECT_LT(cycles, 1000);
  const std::string output = s.agent.output();
  EXPECT_NE(std::string::npos, output.find("----- evaluations: 0")) << output.substr(0, 4000);
  // At the simulator's cycle every trial reaches its closing frame and is scored.
  const std::string errors = s.agent.readFile("motion.txt_direct_errors.log");
  int lines = 0;
  for(char c : errors)
    lines += c == '\n';
  EXPECT_EQ(3, lines) << errors;
}
