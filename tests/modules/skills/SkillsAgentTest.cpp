// The behaviour combinator, the skill layer and the RRT planner in the real
// agent, fed by a fake simulation server on a loopback port and read over the
// debug port. Ground truth stands in for localisation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"

using testsupport::countOf;
using testsupport::fixed;
using testsupport::valueOf;

namespace
{
// Perception, body, ground truth in place of the world model. DebugModule
// comes first, so that its poll at the start of a cycle sends what the
// previous cycle published.
const std::string inputModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                 testsupport::parserModules +
                                 "Parser Groundtruth\n"
                                 "CognitionConfigLoader FieldDimensions\n"
                                 "CognitionConfigLoader SkillKickParameters\n"
                                 "RobotModelProvider FKModel\n"
                                 "AccEvaluator FallState\n"
                                 "AccEvaluator Odometry\n"
                                 "GroundtruthModule RobotPose\n"
                                 "GroundtruthModule TorsoPose\n"
                                 "GroundtruthModule LocalBallPos\n"
                                 "GroundtruthModule BallPos\n"
                                 "GroundtruthModule OtherRobots\n"
                                 "PolarBallPerceptConverter BallPercept\n"
                                 "Test LocalOtherRobots\n";

const std::string skillModules = "FootSelector ActiveFoot\n"
                                 "SkillGetBall SkillGetBallOutput\n"
                                 "SkillKick SkillKickOutput\n"
                                 "SkillDribble SkillDribbleOutput\n"
                                 "PathPlanning SafeWalkDirection\n"
                                 "SkillMoveToPos SkillMoveToPosOutput\n"
                                 "SkillCombinator MotionRequest\n";

// No walking engine yet: the stand-in reports an inactive walk.
const std::string motionModules = testsupport::motionModules + testsupport::effectorModules;

// A standing robot with 2 kgf on each foot and the simulator's truth: the own
// pose (m, rad), the ball and further players ("(P ...)" items).
std::string perception(double time, const char* playMode, const Pose2D& pose, const std::string& players = "")
{
  std::string text = "(time (now " + fixed(time, 2) + "))";
  text += std::string("(GS (unum 3) (team left) (t 0.00) (pm ") + playMode + "))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  text += "(GT (mypos (pose " + fixed(pose.translation.x, 4) + " " + fixed(pose.translation.y, 4) + " " +
          fixed(pose.rotation, 5) + ")) (B (10.0 8.0 0.04))" + players + ")";
  return text;
}

// The pose written after "[label] {" as rotation, x and y.
Pose2D poseAfter(const std::string& text, const std::string& label)
{
  const std::size_t at = text.find("[" + label + "] {");
  if(at == std::string::npos)
    return Pose2D(std::nan(""), std::nan(""), std::nan(""));
  return Pose2D(valueOf(text, "rotation", at), valueOf(text, "x", at), valueOf(text, "y", at));
}

// The agent with a module configuration, a fake server and a debug client.
class SkillsAgent : public testsupport::AgentScenario
{
public:
  explicit SkillsAgent(const std::string& modules)
  {
    writeModules(modules);
    copyShipped("config/FieldDimensions.cfg");
    agent.writeFile("config/Parser.cfg", "parseGroundtruth=1\n");
    copyShipped("actions");
  }

  ~SkillsAgent() { stop(); }

  // Ends the agent in order (its configuration files are written when the modules are destroyed).
  void stop() { AgentScenario::stop(perception(time + 0.02, "PlayOn", pose)); }

  ::testing::AssertionResult start(const std::string& debugCommands)
  {
    useDebugPort();
    const ::testing::AssertionResult started = AgentScenario::start();
    return started ? connectDebugBinary(debugCommands) : started;
  }

  // Sends one message and waits until the agent has answered it: the answer
  // (joint speeds, "(he1 ...") is the last thing a cycle sends.
  ::testing::AssertionResult cycle(const char* playMode, const std::string& players = "")
  {
    time += 0.02;
    if(!server.send(perception(time, playMode, pose, players)))
      return ::testing::AssertionFailure() << "message not sent: " << agent.output();
    ++cycles;
    if(!server.waitForFramesContaining("(he1 ", static_cast<std::size_t>(cycles)))
      return ::testing::AssertionFailure() << "cycle " << cycles << " did not end: " << agent.output();
    return ::testing::AssertionSuccess();
  }

  Pose2D pose; // the robot's true pose, field coordinates
  double time = 10.0;
  int cycles = 0;
};
} // namespace

TEST(SkillsAgent, WithoutBehaviourTheRobotStands)
{
  SkillsAgent a(inputModules + "BehaviorCombinator SkillRequest\nBehaviorCombinator BeamRequest\n" + skillModules +
                motionModules);
  ASSERT_TRUE(a.start("watch representation:MotionRequest\n"));
  const int cycles = 20;
  for(int i = 0; i < cycles; ++i)
    ASSERT_TRUE(a.cycle("BeforeKickOff"));
  for(int i = 2; i <= cycles; ++i)
  {
    const std::string motion = a.next("representation:MotionRequest");
    EXPECT_EQ(valueOf(motion, "motionInt"), 1.0) << motion;
    EXPECT_EQ(valueOf(motion, "specialActionRequestInt"), 0.0) << motion;
  }
  a.stop();
  ASSERT_FALSE(a.agent.isRunning());

  const std::string output = a.agent.output();
  EXPECT_GE(countOf(output, "[BehaviorCombinator] Error: No behavior running!\n"), cycles) << output;
  EXPECT_EQ(countOf(output, "[BehaviorCombinator] "), countOf(output, "[BehaviorCombinator] Error: No behavior running!\n"));
  EXPECT_GE(countOf(output, "[SkillCombinator] skill NONE\n"), cycles);
  EXPECT_EQ(countOf(output, "[SkillCombinator] "), countOf(output, "[SkillCombinator] skill NONE\n"));
  for(const std::string& frame : a.server.frames())
    EXPECT_EQ(frame.find("(beam"), std::string::npos) << frame;
  EXPECT_EQ(a.agent.readFile("config/SkillMoveToPos.cfg"), "keepForwardOrientation=1\n");
  EXPECT_EQ(a.agent.readFile("config/SkillKick.cfg"), "msWaitAfterKick=500\n");
}

TEST(SkillsAgent, MovesToAFieldPoseAroundATeammate)
{
  // Test requests "move to (1, 0)"; a teammate stands on the straight way
  // there. Without a walking engine, the walk commands the skill layer sends
  // over the debug port move the robot in this simulation of the field.
  SkillsAgent a(inputModules + "Test SkillRequest\n" + skillModules + motionModules);
  a.agent.writeFile("config/Test.cfg", "moveTo=1\nmoveTo_x=1.0\nmoveTo_y=0.0\nmoveTo_r=0.0\n");
  a.pose = Pose2D(0.0, -3.0, 0.2);
  const Vector2<> target(1.0, 0.0), teammate(-1.0, 0.0);
  const std::string players = " (P (team Veltrunes) (id 2) (pose -1.0 0.0 0.0))";
  ASSERT_TRUE(a.start("watch representation:MotionRequest\nwatch representation:SafeWalkDirection\n"));

  Pose2D previous = a.pose; // the pose the agent saw in the cycle the records describe
  ASSERT_TRUE(a.cycle("PlayOn", players));
  double nearest = 100.0;
  int walkCycles = 0;
  int plannedCycles = 0;
  bool arrived = false;
  for(int i = 0; i < 1500 && !arrived; ++i)
  {
    const Pose2D seen = a.pose;
    ASSERT_TRUE(a.cycle("PlayOn", players));
    const std::string motion = a.next("representation:MotionRequest");
    const std::string direction = a.next("representation:SafeWalkDirection");
    if(direction.find("[active] true", direction.rfind("[active] ")) != std::string::npos)
    {
      ++plannedCycles;
      // The planned waypoint lies outside the teammate's 0.7 m disc.
      const std::size_t at = direction.find("[direction] {");
      const Vector2<> waypoint = previous.translation + Vector2<>(valueOf(direction, "x", at), valueOf(direction, "y", at));
      ASSERT_GE((waypoint - teammate).abs(), 0.7 - 1e-6) << "cycle " << i << ": " << direction;
    }
    previous = seen;
    if(valueOf(motion, "motionInt") != 0.0) // standing during Test's first second on the ground
      continue;
    ++walkCycles;
    const Pose2D walk = poseAfter(motion, "walkRequest"); // rad/s, mm/s, robot coordinates
    ASSERT_FALSE(std::isnan(walk.translation.x)) << motion;
    a.pose.translation += Vector2<>(walk.translation.x, walk.translation.y).rotate(a.pose.rotation) * (0.02 / 1000.0);
    a.pose.rotation = normalizeAngle(a.pose.rotation + walk.rotation * 0.02);
    nearest = std::min(nearest, (a.pose.translation - teammate).abs());
    arrived = (a.pose.translation - target).abs() < 0.1;
  }
  EXPECT_TRUE(arrived) << "at (" << a.pose.translation.x << ", " << a.pose.translation.y << ") after " << walkCycles
                       << " walking cycles";
  EXPECT_GE(nearest, 0.69) << "kept clear of the teammate's 0.7 m disc";
  EXPECT_GT(walkCycles, 0);
  EXPECT_GE(plannedCycles, walkCycles);
  a.stop();
}
