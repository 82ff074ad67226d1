// Test standing in for the playing layers in the real agent, against a fake
// simulation server on a loopback port, watched and steered over the debug
// port in its text form. Inputs Test reads that the fake server cannot give
// (fall state, odometry, the chest button) come through "network" lines from
// a remote program played by this test.

#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/tools/Test.h"
#include "modules/tools/representations/ButtonState.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

using testsupport::contains;
using testsupport::effectorTexts;

namespace
{
/** A perception at `time` (s): all joints at 0, upright, optionally 2 kgf on each foot. */
std::string perception(double time, bool feet = false)
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum 3) (team left) (t 0.00) (pm BeforeKickOff))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time);
  std::string message = text;
  for(const char* name : {"hj1", "hj2", "laj1", "laj2", "laj3", "laj4", "raj1", "raj2", "raj3", "raj4", "llj1",
                          "llj2", "llj3", "llj4", "llj5", "llj6", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"})
    message += std::string("(HJ (n ") + name + ") (ax 0.00))";
  if(feet)
    message += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  return message;
}

class TestAgentTest : public ::testing::Test
{
protected:
  void start(const std::string& modules, const std::vector<std::string>& arguments = {})
  {
    s.writeModules(modules);
    for(const char* file : {"config/FieldDimensions.cfg", "config/JointCalibration.cfg", "config/RobotDimensions.cfg",
                            "actions"})
      s.copyShipped(file);
    s.useDebugPort();
    ASSERT_TRUE(s.start(arguments));
    ASSERT_TRUE(s.connectDebug());
  }

  /** One cycle at `time`: the perception, then the remote representations; returns the reply. */
  std::string cycle(double time, bool feet = false, const std::vector<Representation*>& sent = {})
  {
    now = time;
    return s.exchange(perception(time, feet), [&] {
      if(!sent.empty())
      {
        EXPECT_TRUE(remote.accept()) << "no connection from the agent";
      }
      for(Representation* representation : sent)
        EXPECT_TRUE(remote.send(*representation));
    });
  }

  /**
   * Sends the debug commands, then runs cycles 20 ms apart until a reply line
   * for every representation named has arrived; the replies by name.
   */
  std::map<std::string, std::string> get(const std::vector<std::string>& names, bool feet = false,
                                         const std::vector<Representation*>& sent = {})
  {
    const std::map<std::string, std::string> replies =
      debug.getRepresentations(names, [&] { cycle(now + 0.02, feet, sent); });
    EXPECT_EQ(replies.size(), names.size()) << agent.output();
    return replies;
  }

  void stopAgent() { ASSERT_TRUE(s.stop(perception(now + 0.02))); }

  testsupport::AgentScenario s;
  testsupport::NetworkPeer& remote = s.useNetworkPeer();
  testsupport::AgentProcess& agent = s.agent;
  testsupport::DebugClient& debug = s.debug;
  double now = 10.0;
};

/**
 * Test standing in for the skill layer in front of motion control: the robot
 * stands, and a debug client may set the request ("set
 * representation:MotionRequest ...", "unset representation:MotionRequest").
 * The walking-engine stand-in reports an inactive walk that can always be left.
 */
const std::string standInModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                   testsupport::parserModules +
                                   "MotionConfigLoader JointCalibration\n"
                                   "MotionConfigLoader RobotDimensions\n"
                                   "CognitionConfigLoader FieldDimensions\n" +
                                   testsupport::bodyModelModules +
                                   "FallDetector FallState\n"
                                   "Test MotionRequest\n" +
                                   testsupport::motionModules + testsupport::effectorModules;
} // namespace

TEST_F(TestAgentTest, StandsInForTheSkillLayerAndTakesTheMotionRequestFromTheDebugPort)
{
  ASSERT_NO_FATAL_FAILURE(start(standInModules));

  // Stopped: the stand. From joints at 0 it lowers the arms (shoulder pitch
  // towards -90 degrees), so the arm effectors move.
  std::string reply;
  for(int i = 0; i < 5; ++i)
    reply = cycle(now + 0.02);
  const auto values = effectorTexts(reply);
  ASSERT_EQ(values.size(), 22u) << reply << agent.output();
  EXPECT_NE(values.at("lae1"), "0") << reply;
  EXPECT_NE(values.at("rae1"), "0") << reply;

  std::string request = get({"MotionRequest"})["MotionRequest"];
  ASSERT_TRUE(contains(request, "[motionInt] 15 ")) << request;
  const std::string still = "[walkRequest] {[rotation] 0.000000 [x] 0.000000 [y] 0.000000 }";
  ASSERT_TRUE(contains(request, still)) << request;

  // Walk at 100 mm/s, turning at 0.2 rad/s: applied after Test's update, which
  // writes STAND every cycle, so the motion selector sees the walk.
  request.replace(request.find("[motionInt] 15 "), 15, "[motionInt] 0 ");
  const std::string walk = "[walkRequest] {[rotation] 0.200000 [x] 100.000000 [y] 0.000000 }";
  request.replace(request.find(still), still.size(), walk);
  ASSERT_TRUE(debug.send("set representation:MotionRequest " + request + "\n"));
  for(int i = 0; i < 3; ++i)
    cycle(now + 0.02);
  EXPECT_TRUE(agent.waitForOutput("[MotionSelector] target motion from request: 0\n", 2000)) << agent.output();
  for(int check = 0; check < 2; ++check) // and it stays
  {
    const std::string seen = get({"MotionRequest"})["MotionRequest"];
    EXPECT_TRUE(contains(seen, "[motionInt] 0 ")) << seen;
    EXPECT_TRUE(contains(seen, walk)) << seen;
    for(int i = 0; i < 5; ++i)
      cycle(now + 0.02);
  }

  // Unset: Test's stand again. It writes only the motion while stopped, so
  // the walk speed of the set stays in the request.
  ASSERT_TRUE(debug.send("unset representation:MotionRequest\n"));
  cycle(now + 0.02);
  const std::string after = get({"MotionRequest"})["MotionRequest"];
  EXPECT_TRUE(contains(after, "[motionInt] 15 ")) << after;
  EXPECT_TRUE(contains(after, walk)) << after;
  stopAgent();
}

TEST_F(TestAgentTest, TestProvidesEveryRepresentationItCanStandInFor)
{
  const std::string modules = "[main]\n"
                              "DebugModule\n"
                              "SimSparkConnection ServerMessage\n"
                              "SimSparkConnection SimsparkInfo\n"
                              "Parser FrameInfo\n"
                              "Parser JointData\n"
                              "Parser ForceData\n"
                              "network FallState\n"
                              "network Odometry\n"
                              "network ButtonState\n"
                              // Test provides PlayerInfo, which the field loader needs.
                              "network FieldDimensions\n"
                              "Test MotionRequest\n"
                              "Test HeadMotionRequest\n"
                              "Test SkillRequest\n"
                              "Test OtherRobots\n"
                              "Test LocalOtherRobots\n"
                              "Test TeamOtherRobots\n"
                              "Test Gamestate\n"
                              "Test PlayerInfo\n"
                              "Test LocalRobotPose\n"
                              "Test ActiveFoot\n"
                              "WalkingEngineStandIn WalkingEngineOutput\n"
                              "MotionSelector MotionSelection\n"
                              "SpecialActions SpecialActionsOutput\n"
                              "DeadMotion DeadMotionOutput\n"
                              "KickMotion KickMotionOutput\n"
                              "MotionCombinator JointRequest\n"
                              "JointPDControl JointRequestWithSpeeds\n"
                              "SimSparkSend\n";
  ASSERT_NO_FATAL_FAILURE(start(modules, {"-c", "Test.dribble=1", "-c", "Test.walkRequest=1", "-c", "Test.walkRequest_x=100", "-c",
                  "Test.robotPoseOdometryUpdates=1", "-c", "Test.fixedRobotPose=1", "-c", "Test.fixedRobotPose_x=1",
                  "-c", "Test.fixedRobotPose_r=1.5707963267948966"}));
  FallState fallState;
  Odometry odometry;
  odometry.pose = Pose2D(0.0, 1.0, 0.0); // 1 m straight ahead since the start
  ButtonState buttons;
  FieldDimensions field;
  field.fieldLength = 30.f; // m
  const std::vector<Representation*> inputs = {&fallState, &odometry, &buttons, &field};

  // Before the feet touch the ground the skill request stands; the first
  // contact (at 10.02 s) starts one more second of standing.
  auto replies = get({"SkillRequest", "Gamestate", "PlayerInfo", "LocalRobotPose", "ActiveFoot", "TeamOtherRobots",
                      "OtherRobots", "LocalOtherRobots", "HeadMotionRequest"},
                     false, inputs);
  EXPECT_TRUE(contains(replies["SkillRequest"], "[skill] 0 [motionRequest] {[motionInt] 15 ")) << replies["SkillRequest"];
  EXPECT_TRUE(contains(replies["Gamestate"], "[playmodeInt] 1 ")) << replies["Gamestate"];
  char hostName[64] = {};
  gethostname(hostName, sizeof(hostName) - 1);
  int unum = 2;
  const bool logged = ::Test::playerNumberFromHostName(hostName, unum);
  EXPECT_TRUE(contains(replies["PlayerInfo"], "[unum] " + std::to_string(unum) + " ")) << replies["PlayerInfo"];
  EXPECT_EQ(contains(agent.output(), "[Test] hostname: " + std::string(hostName) + "  unum: "), logged);
  EXPECT_TRUE(contains(replies["LocalRobotPose"],
                       "[pose] {[rotation] 1.570796 [x] 1.000000 [y] 1.000000 }[validity] 0.000000 [confidence] 1.000000"))
    << replies["LocalRobotPose"];
  EXPECT_EQ(replies["ActiveFoot"], "[leftFoot] false [kickPoint] {[x] 0.150000 [y] -0.040000 }");
  for(const char* robots : {"TeamOtherRobots", "OtherRobots", "LocalOtherRobots"})
    EXPECT_EQ(replies[robots], "[teammates] 0 [opponents] 0 ") << robots;
  EXPECT_EQ(replies["HeadMotionRequest"], "[pan] 0.000000 [tilt] 0.000000 ");

  cycle(10.02, true, inputs);
  const auto standing = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(standing, "[skill] 0 [motionRequest] {[motionInt] 15 ")) << standing;

  // One second after the contact: the dribble to the opponent goal; lying on
  // the front first stands up.
  now = 11.02;
  const auto dribbling = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(dribbling, "[skill] 6 ")) << dribbling;
  EXPECT_TRUE(contains(dribbling, "[kickTarget] {[rotation] 0.000000 [x] 15.000000 [y] 0.000000 }")) << dribbling;
  fallState.fallen = true;
  fallState.orientation = FallOrientation::fallenForwards;
  const auto gettingUp = get({"SkillRequest"}, true, inputs)["SkillRequest"];
  EXPECT_TRUE(contains(gettingUp, "[skill] 0 [motionRequest] {[motionInt] 1 ")) << gettingUp;
  EXPECT_TRUE(contains(gettingUp, "[specialActionRequestInt] 1 ")) << gettingUp;

  // The chest button, pressed and released, starts the demonstration: the
  // configured walk, which wins over the stand-up.
  EXPECT_TRUE(contains(get({"MotionRequest"}, true, inputs)["MotionRequest"], "[motionInt] 15 "));
  buttons.chest = true;
  cycle(now + 0.02, true, inputs);
  buttons.chest = false;
  cycle(now + 0.02, true, inputs);
  const std::string walking = get({"MotionRequest"}, true, inputs)["MotionRequest"];
  EXPECT_TRUE(contains(walking, "[motionInt] 0 [walkRequest] {[rotation] 0.000000 [x] 100.000000 [y] 0.000000 }"))
    << walking;
  stopAgent();
}
