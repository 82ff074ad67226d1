// Team communication in the real agent: a fake simulation server on a
// loopback port sends perceptions with heard messages, the say texts are read
// from the agent's replies, and the team representations over the debug port.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "math/Common.h"
#include "math/Pose2D.h"
#include "support/AgentScenario.h"
#include "support/ModuleLists.h"
#include "support/ServerTexts.h"
#include "TeamComMessages.h"

using testsupport::fixed;
using testsupport::landmarks;
using testsupport::valueOf;

namespace
{
// Everything the team communication reads: the parser, the body model, the
// field, self-localisation on the landmarks, other robots, and the ball from
// the ground truth; then the team communication, belief combination and the
// motion modules behind the effector writer. DebugModule comes first, so that
// its poll at the start of a cycle sends what the previous cycle published.
const std::string teamComModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                   testsupport::parserModules +
                                   "Parser Groundtruth\n"
                                   "CognitionConfigLoader FieldDimensions\n" +
                                   testsupport::bodyModelModules +
                                   "FallDetector FallState\n"
                                   "AugmentedSelfLocator LocalRobotPose\n"
                                   "NaiveAgentLocator LocalOtherRobots\n"
                                   "GroundtruthModule LocalBallPos\n" +
                                   testsupport::teamComReceiveModules + testsupport::teamComSendModules +
                                   "MotionConfigLoader JointCalibration\n"
                                   "Test MotionRequest\n" +
                                   testsupport::motionModules + testsupport::effectorModules;

// A standing robot of the left team in play-on at `pose`, seeing the
// landmarks when `see` is set, with the heard messages appended.
std::string perception(double time, int unum, const Pose2D& pose, bool see, const std::string& hear = "")
{
  std::string text = "(time (now " + fixed(time, 2) + "))";
  text += "(GS (unum " + std::to_string(unum) + ") (team left) (t 0.00) (pm PlayOn))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    text += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  if(see)
    text += "(See" + landmarks(pose) + ")";
  return text + hear;
}

// "(hear t direction text)" with the direction in degrees as the server sends it.
std::string hear(double time, double directionDegrees, const std::string& text)
{
  return "(hear " + fixed(time, 2) + " " + fixed(directionDegrees, 1) + " " + text + ")";
}

// The text of "(say X)" in a reply, or "" when it says nothing.
std::string sayOf(const std::string& reply)
{
  const std::size_t at = reply.find("(say ");
  if(at == std::string::npos)
    return "";
  return reply.substr(at + 5, reply.find(')', at) - at - 5);
}

// The agent with the team communication, its fake server and a debug client.
class TeamComAgent : public testsupport::AgentScenario
{
public:
  TeamComAgent()
  {
    writeModules(teamComModules);
    copyShipped("config/FieldDimensions.cfg");
    agent.writeFile("config/Parser.cfg", "parseGroundtruth=1\n");
    copyShipped("actions");
  }

  ~TeamComAgent()
  {
    stop(perception(time + 0.02, 1, Pose2D(), false));
    // In a sanitizer build the agent reports what it found on standard error.
    const std::string errors = agent.errorOutput();
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
  }

  ::testing::AssertionResult start(const std::string& debugCommands = "")
  {
    useDebugPort();
    const ::testing::AssertionResult started = AgentScenario::start();
    if(!started || debugCommands.empty())
      return started;
    return connectDebugBinary(debugCommands);
  }

  // Sends one perception at `at` (s) and waits for the agent's reply to it.
  ::testing::AssertionResult send(double at, const std::string& message)
  {
    time = at;
    if(!server.send(message))
      return ::testing::AssertionFailure() << "message not sent: " << agent.output();
    ++cycles;
    if(!server.waitForFramesContaining("(he1 ", static_cast<std::size_t>(cycles), 20000, &reply))
      return ::testing::AssertionFailure() << "no reply to cycle " << cycles << ": " << agent.output();
    return ::testing::AssertionSuccess();
  }

  double time = 0.0;
  int cycles = 0;
  std::string reply; // to the last message
};
} // namespace

TEST(TeamComAgent, SpeaksInTurnAfterThreeSecondsOfSilence)
{
  TeamComAgent a;
  ASSERT_TRUE(a.start());
  // Without landmarks the self-localiser's confidence decays from 1 by 0.95
  // per cycle, below 0.05 after 59 cycles; the ball's confidence is at most
  // the pose's, so by 3 s only the own robot is worth sending.
  int k = 0;
  for(; 1.60 + 0.02 * k < 2.995; ++k)
  {
    ASSERT_TRUE(a.send(1.60 + 0.02 * k, perception(1.60 + 0.02 * k, 6, Pose2D(), false)));
    ASSERT_EQ(sayOf(a.reply), "") << "at " << a.time;
  }
  EXPECT_EQ(fixed(a.time, 2), "2.98");
  ASSERT_TRUE(a.send(3.00, perception(3.00, 6, Pose2D(), false)));
  EXPECT_EQ(sayOf(a.reply), "");
  ASSERT_TRUE(a.send(3.02, perception(3.02, 6, Pose2D(), false)));
  const std::string said = sayOf(a.reply);
  ASSERT_EQ(said.size(), 20u) << a.reply;
  EXPECT_EQ(said.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_-"),
            std::string::npos);
  const DecodedMessage message = decodeSayText(said);
  ASSERT_TRUE(message.valid) << said;
  EXPECT_EQ(message.sender, 6);
  EXPECT_TRUE(message.leftSide);
  ASSERT_FALSE(message.chunks.empty());
  ASSERT_EQ(message.chunks[0].size(), 34);
  EXPECT_FALSE(message.chunks[0].getBit(0)); // channel 0
  const RobotReport own = readRobotChunk(message.chunks[0], 1);
  EXPECT_TRUE(own.teammate);
  EXPECT_EQ(own.number, 6);
  EXPECT_EQ(own.fallDirection, 0);
  EXPECT_NE(a.agent.output().find("[TeamComSend] sending message\n"), std::string::npos);

  // Player 5 speaks: 6 answers in the same cycle, then waits for 5 to fall
  // silent for more than 3 s.
  ASSERT_TRUE(a.send(3.04, perception(3.04, 6, Pose2D(), false, hear(3.04, -90, "vGabaaaaaaaaaaaaaaaa"))));
  EXPECT_EQ(sayOf(a.reply).size(), 20u) << a.reply;
  ASSERT_TRUE(a.send(3.06, perception(3.06, 6, Pose2D(), false)));
  EXPECT_EQ(sayOf(a.reply), "");
  ASSERT_TRUE(a.send(6.04, perception(6.04, 6, Pose2D(), false)));
  EXPECT_EQ(sayOf(a.reply), "");
  ASSERT_TRUE(a.send(6.06, perception(6.06, 6, Pose2D(), false)));
  EXPECT_EQ(sayOf(a.reply).size(), 20u) << a.reply;
}

TEST(TeamComAgent, WithoutPlayerNumberNeverSpeaks)
{
  // Own number 0 hearing a sender numbered 0: the turn logic must not run.
  TeamComAgent a;
  ASSERT_TRUE(a.start());
  const std::string zero = sayText(0, true, Vector2<>(), {});
  for(int k = 0; k < 20; ++k)
  {
    const double t = 2.9 + 0.1 * k;
    ASSERT_TRUE(a.send(t, perception(t, 0, Pose2D(), false, hear(t, 30, zero))));
    EXPECT_EQ(sayOf(a.reply), "") << "at " << t;
  }
  EXPECT_TRUE(a.agent.isRunning());
}

TEST(TeamComAgent, LogsWhatItCannotRead)
{
  TeamComAgent a;
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(a.send(1.00, perception(1.00, 6, Pose2D(), false)));
  ASSERT_TRUE(a.agent.waitForOutput("[TeamComSend] max message size: 120\n", 5000));
  EXPECT_NE(a.agent.output().find("[TeamComRecv] max message size: 120\n"), std::string::npos);

  const std::string valid = "vGabaaaaaaaaaaaaaaaa";
  struct Case
  {
    std::string text;
    bool logged;
  };
  for(const Case& c : {Case{"vGabaaaaa.aaaaaaaaaa", true}, Case{sayText(12, true, Vector2<>(), {}), true},
                       Case{sayText(5, false, Vector2<>(), {}), true}, Case{valid.substr(0, 19), false},
                       Case{valid + "a", false}, Case{valid, false}})
  {
    SCOPED_TRACE(c.text);
    const std::size_t before = a.agent.output().size();
    a.time += 0.02;
    ASSERT_TRUE(a.send(a.time, perception(a.time, 6, Pose2D(), false, hear(a.time, 10, c.text))));
    // The next cycle's log line shows that this one's lines are out.
    a.time += 0.02;
    ASSERT_TRUE(a.send(a.time, perception(a.time, 6, Pose2D(), false)));
    ASSERT_TRUE(a.agent.waitForOutput("[TorsoPoseProvider]", 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string lines = a.agent.output().substr(before);
    EXPECT_EQ(lines.find("[TeamComRecv] invalid message\n") != std::string::npos, c.logged) << lines;
  }
}

TEST(TeamComAgent, TeammatesBallIsFiledWhenItsClaimIsPlausible)
{
  TeamComAgent a;
  ASSERT_TRUE(a.start("watch representation:RobotPose\nwatch representation:TeamBallPos\n"));
  // The robot at the origin facing the opponent goal finds itself on the landmarks.
  double t = 1.0;
  std::string pose;
  for(int k = 0; k < 100; ++k, t += 0.02)
  {
    ASSERT_TRUE(a.send(t, perception(t, 6, Pose2D(), true)));
    if(k > 0)
    {
      pose = a.next("representation:RobotPose");
      a.next("representation:TeamBallPos");
    }
  }
  const std::size_t at = pose.find("[pose]");
  const Pose2D estimate(valueOf(pose, "rotation", at), valueOf(pose, "x", at), valueOf(pose, "y", at));
  ASSERT_LT(estimate.translation.abs(), 0.3) << pose;

  // Sender 5 at 4 m in field direction 120 deg, reporting a ball at
  // (1.0, -2.0) with confidence 0.5; a second message claims the same from
  // 5 m beside the direction it is heard from.
  const auto ball = onChannel(*ballChunk(Vector2<>(1.0, -2.0), 0.5));
  const double bearing = fromDegrees(120.0);
  const Vector2<> claim = estimate.translation + Vector2<>(4.0 * std::cos(bearing), 4.0 * std::sin(bearing));
  const Vector2<> beside = claim + Vector2<>(5.0 * std::cos(bearing + pi_2), 5.0 * std::sin(bearing + pi_2));
  const double heard = toDegrees(bearing);

  ASSERT_TRUE(a.send(t, perception(t, 6, Pose2D(), true, hear(t, heard, sayText(5, true, beside, {ball.get()})))));
  t += 0.02;
  std::string teamBall = a.next("representation:TeamBallPos");
  EXPECT_EQ(valueOf(teamBall, "confidence"), 0.0) << teamBall;

  ASSERT_TRUE(a.send(t, perception(t, 6, Pose2D(), true, hear(t, heard, sayText(5, true, claim, {ball.get()})))));
  t += 0.02;
  teamBall = a.next("representation:TeamBallPos");
  const std::size_t abs = teamBall.find("[absPos]");
  EXPECT_NEAR(valueOf(teamBall, "x", abs), 136.5 / 256.0 * 31.0 - 15.5, 1e-6) << teamBall;
  EXPECT_NEAR(valueOf(teamBall, "y", abs), 103.5 / 256.0 * 21.0 - 10.5, 1e-6) << teamBall;
  EXPECT_EQ(valueOf(teamBall, "confidence"), 0.5) << teamBall;
  ASSERT_TRUE(a.send(t, perception(t, 6, Pose2D(), true)));
  teamBall = a.next("representation:TeamBallPos");
  EXPECT_EQ(valueOf(teamBall, "confidence"), 0.475) << teamBall;
}

TEST(TeamComAgent, TwoAgentsLearnWhereTheOtherIs)
{
  // Two fake servers relay each agent's say text to the other (with the
  // direction it comes from) and back to the speaker (as "self").
  struct Player
  {
    int unum;
    Pose2D truth;
    TeamComAgent agent;
    std::string said;
  };
  Player players[2] = {{2, Pose2D(0.0, -3.0, 1.0), {}, ""}, {3, Pose2D(pi_2, 2.0, -2.0), {}, ""}};
  for(Player& p : players)
    ASSERT_TRUE(p.agent.start("watch representation:TeamOtherRobots\nwatch representation:TeamRobotPose\n"));

  std::string others[2], own[2];
  for(int k = 0; k < 150; ++k)
  {
    const double t = 2.0 + 0.02 * k;
    for(int i = 0; i < 2; ++i)
    {
      const Player& self = players[i];
      const Player& other = players[1 - i];
      std::string heard;
      if(!self.said.empty())
        heard += "(hear " + fixed(t, 2) + " self " + self.said + ")";
      if(!other.said.empty())
        heard += hear(t, toDegrees(heardDirection(self.truth, other.truth.translation)), other.said);
      ASSERT_TRUE(players[i].agent.send(t, perception(t, self.unum, self.truth, true, heard)));
    }
    for(int i = 0; i < 2; ++i)
    {
      players[i].said = sayOf(players[i].agent.reply);
      if(k > 0)
      {
        others[i] = players[i].agent.next("representation:TeamOtherRobots");
        own[i] = players[i].agent.next("representation:TeamRobotPose");
      }
    }
  }

  for(int i = 0; i < 2; ++i)
  {
    SCOPED_TRACE(players[i].unum);
    const Player& other = players[1 - i];
    // The other is listed as a teammate at its pose.
    const std::size_t at = others[i].find("[teammates] 1 {[unum] " + std::to_string(other.unum) + " ");
    ASSERT_NE(at, std::string::npos) << others[i];
    EXPECT_NEAR(valueOf(others[i], "x", at), other.truth.translation.x, 0.5) << others[i];
    EXPECT_NEAR(valueOf(others[i], "y", at), other.truth.translation.y, 0.4) << others[i];
    EXPECT_NEAR(normalizeAngle(valueOf(others[i], "rotation", at) - other.truth.rotation), 0.0, 0.5) << others[i];
    // Its own pose has come back to it.
    EXPECT_EQ(valueOf(own[i], "confidence"), 0.0) << own[i];
    EXPECT_NEAR(valueOf(own[i], "x"), players[i].truth.translation.x, 0.5) << own[i];
    EXPECT_NEAR(valueOf(own[i], "y"), players[i].truth.translation.y, 0.4) << own[i];
  }
}
