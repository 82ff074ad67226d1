// The effector writer in-process: the real server connection, parser, joint
// speed control and effector writer against a fake simulation server, with
// stand-in providers of the joint request, the beam request and the say text.

#include "EffectorStandIns.h"
#include "modules/simulation/SimSparkSend.h"
#include "modules/simulation/representations/JointId.h"
#include "support/FakeSimServer.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::FakeSimServer;
using testsupport::ModuleHarness;

namespace
{
const std::string baseModules = "[main]\n"
                                "SimSparkConnection ServerMessage\n"
                                "SimSparkConnection SimsparkInfo\n"
                                "Parser FrameInfo\n"
                                "Parser PlayerInfo\n"
                                "Parser JointData\n"
                                "StandInJointRequest JointRequest\n"
                                "JointPDControl JointRequestWithSpeeds\n";
const std::string sendModules = baseModules + "SimSparkSend\n";
const std::string beamAndSayModules = baseModules + "StandInBeamRequest BeamRequest\n"
                                                    "StandInSayMessage SayMessage\n"
                                                    "SimSparkSend\n";

/** A perception message at the given simulator time with all 22 joints at 0 and the team info, then `extra`. */
std::string perception(double time, const std::string& extra = "")
{
  char header[160];
  std::snprintf(header, sizeof(header),
                "(time (now %.3f))(GS (unum 2) (team left) (t 0.00) (pm PlayOn))(GYR (n torso) (rt 0.00 0.00 0.00))"
                "(ACC (n torso) (a 0.00 0.00 9.81))",
                time);
  std::string message = header;
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    message += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  return message + extra;
}

/** The effector message for these texts of the 22 speeds, in message order, and the optional parts. */
std::string effectorFrame(const std::vector<std::string>& speeds, const std::string& extra = "")
{
  std::string frame;
  for(int i = 0; i < 22; ++i)
    frame += SimSparkSend::effectorNames[i] + speeds[i] + ")";
  return frame + extra + "(syn)";
}

const std::vector<std::string> zeros(22, "0");

/** Polls the condition until it holds or the generous time-out has passed. */
template <class Condition> bool waitUntil(Condition condition, int timeoutMs = 30000)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while(!condition())
  {
    if(std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class EffectorTest : public ::testing::Test
{
protected:
  void SetUp() override { standIns.reset(); }

  void TearDown() override
  {
    // A cycle still waiting for a message ends when the server goes away.
    server.closeConnection();
    if(runner.joinable())
      runner.join();
    harness.reset();
  }

  /** Starts the controller and runs `cycles` cycles in a background thread. */
  void start(const std::string& modules, int cycles, const std::string& connectionConfig = "",
             const std::string& pdConfig = "", int robotType = 0)
  {
    harness = std::make_unique<ModuleHarness>(modules);
    harness->writeFile("config/SimSparkConnection.cfg",
                       "ip=127.0.0.1\nport=" + std::to_string(server.port()) + "\n" + connectionConfig);
    if(!pdConfig.empty())
      harness->writeFile("config/JointPDControl.cfg", pdConfig);
    harness->enableLog();
    ASSERT_TRUE(harness->init());
    runner = std::thread([this, cycles] { harness->runCycles(cycles); });
    ASSERT_TRUE(server.waitForFrames(1));
    ASSERT_EQ(server.frames()[0], "(scene rsg/agent/nao/nao_hetero.rsg " + std::to_string(robotType) + ")(syn)");
  }

  /** Sends one perception (with `extra` perceptors) and returns the frame that answers it. */
  std::string answer(double time, const std::string& extra = "")
  {
    const std::size_t before = server.frameCount();
    // The first message of a connection is also answered by the init message.
    const std::size_t expected = before + (before == 1 ? 2 : 1);
    server.send(perception(time, extra));
    if(!server.waitForFrames(expected, 20000))
      return "(no answer)";
    return server.frames()[expected - 1];
  }

  /** Waits until the background cycles are done. */
  void finish()
  {
    runner.join();
  }

  FakeSimServer server;
  std::unique_ptr<ModuleHarness> harness;
  std::thread runner;
};
} // namespace

TEST_F(EffectorTest, ZeroRequestAnswersEveryMessageWithOneFrame)
{
  testing::internal::CaptureStdout();
  start(sendModules, 4);
  EXPECT_EQ(answer(1.0), effectorFrame(zeros));
  EXPECT_EQ(server.frames()[1], "(init (unum 0)(teamname Veltrunes))(syn)");
  EXPECT_EQ(answer(1.02), effectorFrame(zeros));
  EXPECT_EQ(answer(1.04), effectorFrame(zeros));
  EXPECT_EQ(effectorFrame(zeros).substr(0, 24), "(he1 0)(he2 0)(lle1 0)(l");

  // Two messages waiting at once: one cycle, one answer.
  server.sendTwoInOneWrite(perception(1.06), perception(1.08));
  ASSERT_TRUE(server.waitForFrames(6));
  finish();
  EXPECT_EQ(server.frames()[5], effectorFrame(zeros));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.frameCount(), 6u);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[SimSparkConnection] WARNING: received two messages!"), std::string::npos) << out;
  EXPECT_NE(out.find("[SimSparkSend] " + effectorFrame(zeros)), std::string::npos) << out;
  EXPECT_EQ(out.find("descarded"), std::string::npos) << out;
}

TEST_F(EffectorTest, SpeedsInDegreesPerSecondInEffectorOrder)
{
  standIns.speedsGiven = true;
  for(int i = 0; i < JointValues::numOfEntries; ++i)
    standIns.requestJoints[i].speed = 0.01f * static_cast<float>(i + 1);
  standIns.requestJoints[0].speed = 0.5f;
  standIns.requestJoints[1].speed = -2.f;
  standIns.requestJoints[2].speed = 1e-5f / 57.29577951308232f;
  // Where "%g" changes form or rounds up a digit: the text must stay printf's.
  const float edges[] = {999999.5f, 1e6f, 0.0001f, 0.00009999995f, 123456789.f, -0.5e-4f, 99999.95f};
  for(std::size_t k = 0; k < sizeof(edges) / sizeof(edges[0]); ++k)
    standIns.requestJoints[SimSparkSend::effectorJoints[15 + k]].speed = edges[k] / 57.29577951308232f;
  for(int i = 22; i < JointValues::numOfEntries; ++i)
    standIns.requestJoints[i].speed = 123.f; // never sent
  start(sendModules, 1);
  const std::string frame = answer(2.0);
  finish();

  std::vector<std::string> expected;
  for(int i = 0; i < 22; ++i)
  {
    const float degrees =
        static_cast<float>(standIns.requestJoints[SimSparkSend::effectorJoints[i]].speed * 57.29577951308232);
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(degrees));
    expected.push_back(text);
  }
  EXPECT_EQ(frame, effectorFrame(expected));
  EXPECT_EQ(frame.substr(0, 28), "(he1 28.6479)(he2 -114.592)(");
  EXPECT_NE(frame.find("(lae1 1e-05)"), std::string::npos) << frame;
  EXPECT_NE(frame.find("(lle1 6.30254)"), std::string::npos) << frame; // entry 10: 0.11 rad/s
  EXPECT_EQ(frame.find("7047"), std::string::npos) << frame;            // 123 rad/s would be 7047.38
}

TEST_F(EffectorTest, ProportionalSpeedFromRequestedAngle)
{
  standIns.requestJoints[0].angle = 0.1f;
  start(sendModules, 1, "", "d_factor=0\n");
  std::vector<std::string> expected = zeros;
  expected[0] = "1.48969";
  EXPECT_EQ(answer(3.0), effectorFrame(expected));
  finish();
}

// Far-off ankle targets: each robot type's ankles get the speed its simulated
// joints can make, but no more than the standard robot's (rad/s in the
// message, where the simulator reads it); a robot with toes is told to straighten a bent toe, the others send
// no toe effector.
TEST_F(EffectorTest, AnkleSpeedsAndToesFollowTheRobotType)
{
  struct Case
  {
    int robotType;
    const char* pitch; // both ankles
    const char* roll;
    const char* toes;  // "" when none are sent
  };
  // A toe bent by 10 degrees: -0.26 * 10 degrees in rad/s, sent in degrees per second.
  const Case cases[] = {{0, "6.1395", "6.1395", ""},
                        {2, "6.1395", "3.47234", ""}, // the faster pitch is not used
                        {4, "6.1395", "6.1395", "(lle7 -2.6)(rle7 0)"}};
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.robotType);
    standIns.reset();
    for(const int joint : {lAnklePitch, rAnklePitch, lAnkleRoll, rAnkleRoll})
      standIns.requestJoints[joint].angle = joint == rAnkleRoll ? -1.f : 1.f;
    standIns.requestJoints[lToePitch].angle = 1.f; // not a toe target: toes are held straight
    start(sendModules, 1, "robotType=" + std::to_string(c.robotType) + "\n", "d_factor=0\n", c.robotType);
    const std::string frame = answer(2.0, "(HJ (n llj7) (ax 10.00))(HJ (n rlj7) (ax 0.00))");
    finish();
    std::vector<std::string> expected = zeros;
    expected[6] = expected[12] = c.pitch; // lle5, rle5
    expected[7] = c.roll;                 // lle6
    expected[13] = "-" + std::string(c.roll);
    EXPECT_EQ(frame, effectorFrame(expected, c.toes));
    harness.reset(); // closes the connection; the next case connects anew
    ASSERT_TRUE(server.waitForDisconnect());
    server.clearFrames();
  }
}

TEST_F(EffectorTest, SayAndBeamFollowTheZeroSpeeds)
{
  struct Case
  {
    bool say;
    bool beam;
    std::string extra;
  };
  const std::vector<Case> cases = {
    {false, true, "(beam -3 0.5 90)"},
    {true, true, "(say abc)(beam -3 0.5 90)"},
    {true, false, "(say abc)"},
    {false, false, ""},
  };
  standIns.beamPose = Pose2D(3.141592653589793 / 2, -3.0, 0.5);
  standIns.say = "abc";
  start(beamAndSayModules, static_cast<int>(cases.size()));
  double time = 4.0;
  for(const Case& c : cases)
  {
    standIns.sayActive = c.say;
    standIns.beamActive = c.beam;
    EXPECT_EQ(answer(time += 0.02), effectorFrame(zeros, c.extra)) << c.extra;
  }
  finish();
}

TEST_F(EffectorTest, NonFiniteValuesAreNotSent)
{
  testing::internal::CaptureStdout();
  standIns.speedsGiven = true;
  standIns.requestJoints[0].speed = std::numeric_limits<float>::quiet_NaN();
  standIns.requestJoints[10].speed = std::numeric_limits<float>::infinity();
  standIns.requestJoints[6].speed = 1e38f; // finite, but not in degrees per second as a float
  standIns.beamActive = true;
  standIns.beamPose = Pose2D(0.0, std::numeric_limits<double>::quiet_NaN(), 0.0);
  start(beamAndSayModules, 1);
  const std::string frame = answer(5.0);
  finish();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(frame, effectorFrame(zeros));
  EXPECT_EQ(frame.find("nan"), std::string::npos);
  EXPECT_EQ(frame.find("inf"), std::string::npos);
  EXPECT_NE(out.find("[SimSparkSend] non-finite joint speed sent as 0: he1 lle1 rae1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[SimSparkSend] beam request with non-finite pose not sent\n"), std::string::npos) << out;
}

TEST_F(EffectorTest, MessagesBeforeTheFirstAnswerOfAConnectionAreDiscarded)
{
  testing::internal::CaptureStdout();
  start(sendModules, 2, "reconnect=1\n");
  const std::string scene = server.frames()[0];

  // While the first cycle is busy (the joint request is held), a second
  // message arrives; the writer's first answer on the connection discards it.
  standIns.holdNextUpdate = true;
  server.send(perception(6.0));
  ASSERT_TRUE(waitUntil([] { return standIns.holding.load(); }));
  server.send(perception(6.02));
  ASSERT_TRUE(server.waitForDelivery());
  standIns.release = true;
  ASSERT_TRUE(server.waitForFrames(3));
  EXPECT_EQ(server.frames()[2], effectorFrame(zeros));

  // After a reconnect the same happens on the new connection.
  server.closeConnection();
  ASSERT_TRUE(server.waitForFrames(4, 20000));
  EXPECT_EQ(server.frames()[3], scene);
  standIns.holdNextUpdate = true;
  server.send(perception(7.0));
  ASSERT_TRUE(waitUntil([] { return standIns.holding.load(); }));
  server.send(perception(7.02));
  ASSERT_TRUE(server.waitForDelivery());
  standIns.release = true;
  ASSERT_TRUE(server.waitForFrames(6));
  finish();
  EXPECT_EQ(server.frames()[4], "(init (unum 0)(teamname Veltrunes))(syn)");
  EXPECT_EQ(server.frames()[5], effectorFrame(zeros));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.frameCount(), 6u);

  const std::string out = testing::internal::GetCapturedStdout();
  std::size_t discarded = 0;
  for(std::size_t at = out.find("Message descarded. Agent slow?"); at != std::string::npos;
      at = out.find("Message descarded. Agent slow?", at + 1))
    ++discarded;
  EXPECT_EQ(discarded, 2u) << out;
  EXPECT_NE(out.find("[SimSparkSend] Received server message before sending response to previous message. "
                     "Message descarded. Agent slow?"),
            std::string::npos);
}
