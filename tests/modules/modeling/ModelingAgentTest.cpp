// The world-model modules in the real agent, fed by a fake simulation server
// on a loopback port and read over the debug port.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

using testsupport::fixed;
using testsupport::landmarks;
using testsupport::polar;
using testsupport::valueOf;

namespace
{
// The parser, the body model and the field dimensions: everything the world
// model reads. DebugModule comes first, so that its poll at the start of a
// cycle sends what the previous cycle published.
const std::string inputModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                 testsupport::parserModules + "Parser Groundtruth\n"
                                 "CognitionConfigLoader FieldDimensions\n" +
                                 testsupport::bodyModelModules;

const std::string selfLocatorModules = inputModules + "AugmentedSelfLocator RobotPose\n"
                                                      "AugmentedSelfLocator LocalRobotPose\n";

// Printed once per cycle with -v; counting it paces the messages, because the
// server connection keeps only the newest of several waiting messages.
const std::string cycleLine = "[TorsoPoseProvider] torso angleX = ";

// A standing robot: all joints at 0 except the head yaw, gravity on the
// accelerometer, 2 kgf on each foot. `see` goes into the vision perceptor,
// `extra` is appended as further perceptors.
std::string perception(double time, const char* playMode, const std::string& see, double headYaw = 0.0,
                       const std::string& extra = "")
{
  std::string text = "(time (now " + fixed(time, 2) + "))";
  text += std::string("(GS (unum 3) (team left) (t 0.00) (pm ") + playMode + "))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  text += "(HJ (n hj1) (ax " + fixed(toDegrees(headYaw), 2) + "))";
  for(const char* joint : {"hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1", "rlj2",
                           "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    text += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  if(!see.empty())
    text += "(See" + see + ")";
  return text + extra;
}

Pose2D poseOf(const std::string& text)
{
  const std::size_t at = text.find("[pose] {");
  return Pose2D(valueOf(text, "rotation", at), valueOf(text, "x", at), valueOf(text, "y", at));
}

// The text of the representation after its label in a watch record.
std::string representationText(const std::string& payload)
{
  const std::size_t at = payload.find("[pose]");
  return at == std::string::npos ? payload : payload.substr(at);
}

// The agent with a module configuration, a fake server and a debug client.
class ModelingAgent : public testsupport::AgentScenario
{
public:
  explicit ModelingAgent(const std::string& modules, const std::string& parserConfig = "")
  {
    writeModules(modules);
    copyShipped("config/FieldDimensions.cfg");
    if(!parserConfig.empty())
      agent.writeFile("config/Parser.cfg", parserConfig);
  }

  ~ModelingAgent() { stop(perception(time, "PlayOn", "")); }

  // Starts the agent and connects the debug client with the commands, which
  // take effect from the second cycle on.
  ::testing::AssertionResult start(const std::string& debugCommands)
  {
    useDebugPort();
    const ::testing::AssertionResult started = AgentScenario::start();
    return started ? connectDebugBinary(debugCommands) : started;
  }

  // Sends one message and waits until the agent's cycle on it has ended.
  ::testing::AssertionResult cycle(const std::string& message)
  {
    if(!server.send(message))
      return ::testing::AssertionFailure() << "message not sent: " << agent.output();
    return waitForOutputCount(cycleLine, ++cycles);
  }

  double time = 10.0;
  int cycles = 0;
};
} // namespace

TEST(ModelingAgent, SelfLocatorConfidenceOverTheDebugPort)
{
  ModelingAgent a(selfLocatorModules);
  ASSERT_TRUE(a.start("watch representation:RobotPose\nwatch representation:LocalRobotPose\n"));

  // No flag or post in play-on: the confidence decays by 0.95 per cycle, from
  // 1.0 set at init. The watch covers cycles 2 on.
  double expected = 1.0;
  for(int cycle = 1; cycle <= 10; ++cycle)
  {
    a.time += 0.02;
    ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", "")));
    expected *= 0.95;
    if(cycle == 1)
      continue;
    const std::string pose = a.next("representation:RobotPose");
    const std::string local = a.next("representation:LocalRobotPose");
    EXPECT_NE(pose.find("[validity] 0.000000 [confidence] " + fixed(expected, 6) + " "), std::string::npos)
      << "cycle " << cycle << ": " << pose;
    EXPECT_EQ(representationText(local), representationText(pose));
  }
  EXPECT_EQ(fixed(expected, 6), "0.598737");

  // Two flags in view: back to 1.
  a.time += 0.02;
  ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn",
                                 " (F1R " + polar(Pose2D(), 15, 10) + ") (F2R " +
                                   polar(Pose2D(), 15, -10) + ")")));
  const std::string pose = a.next("representation:RobotPose");
  const std::string local = a.next("representation:LocalRobotPose");
  EXPECT_NE(pose.find("[validity] 0.000000 [confidence] 1.000000 "), std::string::npos) << pose;
  EXPECT_EQ(representationText(local), representationText(pose));
}

TEST(ModelingAgent, SelfLocatorFindsAndKeepsTheTruePose)
{
  // Facing -170 deg, the landmarks behind the robot are seen near +-180 deg;
  // the head turned by 40 deg moves them across that boundary.
  struct Case
  {
    Pose2D truth;
    double headYaw;
  };
  for(const Case& c : {Case{Pose2D(0.6, -4.0, 2.0), 0.0}, Case{Pose2D(fromDegrees(-170.0), -4.0, 2.0), 0.0},
                       Case{Pose2D(fromDegrees(-170.0), -4.0, 2.0), fromDegrees(40.0)}})
  {
    SCOPED_TRACE("truth (" + fixed(c.truth.translation.x, 2) + ", " + fixed(c.truth.translation.y, 2) + ", " +
                 fixed(c.truth.rotation, 3) + "), head yaw " + fixed(c.headYaw, 3));
    ModelingAgent a(selfLocatorModules);
    ASSERT_TRUE(a.start("watch representation:RobotPose\n"));
    const std::string see = landmarks(c.truth, c.headYaw);
    int convergedAt = -1;
    for(int cycle = 1; cycle <= 150; ++cycle)
    {
      a.time += 0.02;
      ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", see, c.headYaw)));
      if(cycle == 1)
        continue;
      const std::string text = a.next("representation:RobotPose");
      const Pose2D estimate = poseOf(text);
      const bool near = (estimate.translation - c.truth.translation).abs() < 0.3 &&
                        std::abs(normalizeAngle(estimate.rotation - c.truth.rotation)) < 0.15;
      if(convergedAt > 0)
      {
        ASSERT_TRUE(near) << "cycle " << cycle << " left the pose: " << text;
      }
      else if(near)
        convergedAt = cycle;
    }
    EXPECT_GT(convergedAt, 0);
    EXPECT_LE(convergedAt, 100);
  }
}

TEST(ModelingAgent, SideModelVotesOnTheGroundTruthPose)
{
  ModelingAgent a(std::string(inputModules) + "GroundtruthModule RobotPose\n"
                                              "SideModelProvider SideModel\n",
                  "parseGroundtruth=1\n");
  ASSERT_TRUE(a.start("watch representation:RobotPose\nget representation:SideModel\n"
                      "watch module:SideModelProvider:ringBufferSum\n"
                      "watch module:SideModelProvider:stillInOwnSide\n"));
  const std::string truth = "(GT (mypos (pose 3.00 1.00 0.00)))";

  a.time += 0.02;
  ASSERT_TRUE(a.cycle(perception(a.time, "BeforeKickOff", "", 0.0, truth)));
  a.time += 0.02;
  ASSERT_TRUE(a.cycle(perception(a.time, "BeforeKickOff", "", 0.0, truth)));
  EXPECT_EQ(poseOf(representationText(a.next("representation:RobotPose"))), Pose2D(0.0, 3.0, 1.0));
  const std::string side = a.next("representation:SideModel");
  EXPECT_NE(side.find("[knownLocation] true [sideInt] 0 "), std::string::npos) << side;
  EXPECT_NE(a.next("module:SideModelProvider:ringBufferSum").find("0 "), std::string::npos);

  for(int k = 1; k <= 40; ++k)
  {
    a.time += 0.02;
    ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", "", 0.0, truth)));
    const std::string sum = a.next("module:SideModelProvider:ringBufferSum");
    const std::string stillInOwnSide = a.next("module:SideModelProvider:stillInOwnSide");
    const int expectedSide = k <= 9 ? 0 : k <= 37 ? 2 : 1;
    EXPECT_EQ(sum.substr(sum.size() - std::to_string(k).size() - 1), std::to_string(k) + " ") << "cycle " << k;
    EXPECT_EQ(stillInOwnSide.substr(stillInOwnSide.size() - 2), std::to_string(expectedSide) + " ")
      << "cycle " << k;
  }
}

TEST(ModelingAgent, NaiveAgentLocatorTracksASeenOpponent)
{
  ModelingAgent a(selfLocatorModules + "NaiveAgentLocator OtherRobots\n"
                                       "NaiveAgentLocator LocalOtherRobots\n");
  ASSERT_TRUE(a.start("watch representation:OtherRobots\nwatch representation:LocalOtherRobots\n"));
  // The robot stands at the origin facing the opponent goal and first finds
  // itself on the landmarks.
  const std::string see = landmarks(Pose2D(), 0.0);
  for(int cycle = 1; cycle <= 100; ++cycle)
  {
    a.time += 0.02;
    ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", see)));
    if(cycle > 1)
    {
      const std::string others = a.next("representation:OtherRobots");
      EXPECT_NE(others.find("[teammates] 0 [opponents] 0 "), std::string::npos) << others;
      a.next("representation:LocalOtherRobots");
    }
  }

  // Opponent 7's head 2 m straight ahead, the robot's own number among the
  // teammates, and numbers no player can have.
  const std::string seen = see + " (P (team Opponents) (id 7) (head (pol 2.000 0.000 0.000)))"
                                 " (P (team Veltrunes) (id 3) (head (pol 1.000 10.000 0.000)))"
                                 " (P (team Opponents) (id 0) (head (pol 3.000 0.000 0.000)))"
                                 " (P (team Opponents) (id 12) (head (pol 3.000 0.000 0.000)))"
                                 " (P (team Veltrunes) (id 99) (head (pol 3.000 0.000 0.000)))";
  for(double expectedX : {1.0, 1.5, 1.75})
  {
    a.time += 0.02;
    ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", seen)));
    const std::string others = a.next("representation:OtherRobots");
    const std::string local = a.next("representation:LocalOtherRobots");
    EXPECT_NE(others.find("[teammates] 0 [opponents] 1 {[unum] 7 [pose] {[rotation] 0.000000 "), std::string::npos)
      << others;
    EXPECT_NEAR(valueOf(others, "x"), expectedX, 0.1) << others;
    EXPECT_NE(others.find("[upright] {[x] 0.000000 [y] 0.000000 [z] 0.500000 }"), std::string::npos) << others;
    EXPECT_NE(others.find("[confidence] 1.000000 "), std::string::npos) << others;
    EXPECT_EQ(local.substr(local.find("[teammates]")), others.substr(others.find("[teammates]")));
  }

  // Out of sight: listed 3.9 s after it was last seen, gone from 4 s on (the
  // next cycle; at exactly 4 s the single-precision times decide).
  const double lastSeen = a.time;
  a.time = lastSeen + 3.9;
  ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", see)));
  std::string others = a.next("representation:OtherRobots");
  EXPECT_NE(others.find("[opponents] 1 {[unum] 7 "), std::string::npos) << others;
  a.next("representation:LocalOtherRobots");
  a.time = lastSeen + 4.02;
  ASSERT_TRUE(a.cycle(perception(a.time, "PlayOn", see)));
  others = a.next("representation:OtherRobots");
  EXPECT_NE(others.find("[teammates] 0 [opponents] 0 "), std::string::npos) << others;
}

TEST(ModelingAgent, RealPerceptionsKeepTheEstimateOnTheField)
{
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  ASSERT_EQ(messages.size(), 300u);
  // The server connection drops messages until one names the team; they make no cycle.
  while(!messages.empty() && messages.front().find("(team ") == std::string::npos)
    messages.erase(messages.begin());
  ASSERT_GT(messages.size(), 290u);

  ModelingAgent a(selfLocatorModules);
  ASSERT_TRUE(a.start("watch representation:RobotPose\n"));
  for(std::size_t i = 0; i < messages.size(); ++i)
  {
    ASSERT_TRUE(a.cycle(messages[i]));
    if(i == 0)
      continue;
    const std::string text = a.next("representation:RobotPose");
    const Pose2D estimate = poseOf(text);
    ASSERT_TRUE(std::isfinite(estimate.translation.x) && std::isfinite(estimate.translation.y) &&
                std::isfinite(estimate.rotation))
      << "message " << i + 1 << ": " << text;
    // The field with its 1 m border strip.
    EXPECT_LE(std::abs(estimate.translation.x), 16.0) << "message " << i + 1 << ": " << text;
    EXPECT_LE(std::abs(estimate.translation.y), 11.0) << "message " << i + 1 << ": " << text;
  }
}
