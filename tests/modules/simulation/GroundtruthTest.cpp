// Ground truth: the parser's collection of the simulator's truth and
// GroundtruthModule standing in for the estimators.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "math/Common.h"
#include "modules/simulation/GroundtruthModule.h"
#include "modules/simulation/Parser.h"
#include "support/ModuleHarness.h"

// Stands in for the server connection: one scripted message per cycle.
MODULE(GroundtruthTestServer)
  PROVIDES(ServerMessage)
END_MODULE

class GroundtruthTestServer : public GroundtruthTestServerBase
{
public:
  // Static because the module list names the module only as text: a test holds no instance it
  // could hand its messages to.
  static std::vector<std::string> script;

  // One message is used up per call. Once the script has run out, the message field is not
  // assigned at all, while team name and number are still written.
  void update(ServerMessage& serverMessage) override
  {
    // The parser compares the team names in the truth with this one: "Veltrunes" entries become
    // teammates, others such as "Other" or "Veltrunes2" opponents.
    serverMessage.teamname = "Veltrunes";
    serverMessage.unum = 0;
    if(next < script.size())
      serverMessage.message = script[next++];
  }

private:
  // Belongs to the instance, unlike the script, so a newly created module starts again at the
  // first message.
  std::size_t next = 0;
};
std::vector<std::string> GroundtruthTestServer::script;
MAKE_MODULE(GroundtruthTestServer)

namespace
{
const char* const truthModules = "[main]\n"
                                 "GroundtruthTestServer ServerMessage\n"
                                 "Parser PlayerInfo\n"
                                 "Parser Groundtruth\n"
                                 "GroundtruthModule RobotPose\n"
                                 "GroundtruthModule TorsoAngles\n"
                                 "GroundtruthModule TorsoPose\n"
                                 "GroundtruthModule LocalBallPos\n"
                                 "GroundtruthModule BallPos\n"
                                 "GroundtruthModule OtherRobots\n";

// Builds a play-on message for player 3 on the given side. The truth goes after the game state
// because the parser works through the message in order: it has to know side and number before it
// reads poses and robot entries.
std::string message(const std::string& side, const std::string& truth)
{
  return "(time (now 1))(GS (unum 3) (team " + side + ") (t 0) (pm PlayOn))" + truth;
}

// The parser and the ground-truth module over a script of messages.
class TruthRun
{
public:
  // Script and configuration are in place before init() runs. A constructor cannot use gtest's
  // ASSERT macros, so the outcome is stored and each test asserts it before running cycles.
  explicit TruthRun(std::vector<std::string> messages, bool parse = true) : harness(truthModules)
  {
    // Replaces whatever an earlier run left in the shared script.
    GroundtruthTestServer::script = std::move(messages);
    if(parse)
      harness.writeFile("config/Parser.cfg", "parseGroundtruth=1\n");
    initialized = harness.init();
  }

  // Returns a reference, not a copy, so check the values of one cycle before running the next, as
  // the robot list test does.
  const Groundtruth& run(int cycles = 1)
  {
    harness.runCycles(cycles);
    return *harness.get<Groundtruth>();
  }

  // Runs no cycle itself: it reads what the cycles started by run() left behind.
  template <class R> const R& get() const { return *harness.get<R>(); }

  testsupport::ModuleHarness harness;
  bool initialized = false;
};
} // namespace

TEST(Groundtruth, RightSideTurnsOwnPoseAndBallButNotTheLists)
{
  for(const char* side : {"left", "right"})
  {
    const bool right = std::string(side) == "right";
    TruthRun run({message(side, "(GT (mypos (pose 1 2 0.5) (up 0 0 1) (z 0.35) (forward 1 0 0)) (B (3 4 0.1)) "
                                "(P (team Other) (id 2) (pose 1 3 1)))")});
    ASSERT_TRUE(run.initialized);
    const Groundtruth& truth = run.run();
    EXPECT_TRUE(truth.valid);
    // The right side's team frame is the server frame turned by pi, which negates x and y and
    // leaves z alone: (1, 2) becomes (-1, -2), and the ball at (3, 4, 0.1) becomes (-3, -4, 0.1).
    const double sign = right ? -1. : 1.;
    EXPECT_NEAR(truth.myself.translation.x, sign * 1., 1e-9) << side;
    EXPECT_NEAR(truth.myself.translation.y, sign * 2., 1e-9) << side;
    EXPECT_NEAR(truth.myself.rotation, right ? 0.5 + pi : 0.5, 1e-7) << side; // not normalised
    EXPECT_NEAR(truth.ball.x, sign * 3., 1e-9);
    EXPECT_NEAR(truth.ball3D.y, sign * 4., 1e-9);
    // Wider than 1e-9, since 0.1 held as a float is already off by about 1.5e-9.
    EXPECT_NEAR(truth.ball3D.z, 0.1, 1e-7);
    // Server frame on both sides.
    EXPECT_NEAR(truth.torsoPose.translation.x, 1., 1e-9);
    EXPECT_NEAR(truth.torsoPose.translation.z, 0.35, 1e-7);
    EXPECT_NEAR(truth.torsoPose.rotation.getZAngle(), 0.5, 1e-7);
    ASSERT_EQ(truth.opponents.size(), 1u);
    const OtherRobotsData::Robot& opponent = truth.opponents[0];
    EXPECT_EQ(opponent.unum, 2);
    EXPECT_NEAR(opponent.pose.translation.x, 1., 1e-9);
    EXPECT_NEAR(opponent.pose.translation.y, 3., 1e-9);
    // From (1, 2) to (1, 3) is (0, 1); turned by -0.5 that is (sin 0.5, cos 0.5), about (0.479,
    // 0.878). Own pose and entry must both be in the server frame: with the turned pose (-1, -2)
    // the offset on the right side would be (2, 5).
    EXPECT_NEAR(opponent.relativePose.translation.x, std::sin(0.5), 1e-7); // the same on both sides
    EXPECT_NEAR(opponent.relativePose.translation.y, std::cos(0.5), 1e-7);
    EXPECT_NEAR(opponent.relativePose.rotation, 0.5, 1e-7);
    EXPECT_EQ(opponent.upright, Vector3<>(0., 0., 1.));
    EXPECT_EQ(opponent.reservedPose.translation, Vector2<>());

    const RobotPose& pose = run.get<RobotPose>();
    EXPECT_NEAR(pose.pose.translation.x, sign * 1., 1e-9);
    EXPECT_NEAR(pose.pose.translation.y, sign * 2., 1e-9);
    EXPECT_NEAR(pose.pose.rotation, right ? 0.5 + pi : 0.5, 1e-7);
    EXPECT_EQ(pose.confidence, 1.0);
    EXPECT_EQ(pose.validity, 0.0); // left as it is
    // The ball relative to the robot does not depend on the side.
    const BallPos& ball = run.get<BallPos>();
    // The offset (3, 4) - (1, 2) = (2, 2) turned by -0.5 gives about (2.714, 0.796). On the right
    // side the offset is (-2, -2) and the heading 0.5 + pi, and the two half turns cancel.
    EXPECT_NEAR(ball.relativePos.x, 2. * std::cos(0.5) + 2. * std::sin(0.5), 1e-7);
    EXPECT_NEAR(ball.relativePos.y, -2. * std::sin(0.5) + 2. * std::cos(0.5), 1e-7);
    EXPECT_NEAR(ball.absPos.x, sign * 3., 1e-9);
    EXPECT_EQ(ball.confidence, 1.0);
    EXPECT_EQ(run.get<LocalBallPos>().relativePos, ball.relativePos);
    ASSERT_EQ(run.get<OtherRobots>().opponents.size(), 1u);
    EXPECT_TRUE(run.get<OtherRobots>().teammates.empty());
  }
}

// With no up vector, height or forward vector in the message, the torso orientation falls back to
// the heading alone and the height stays 0.
TEST(Groundtruth, OwnPoseWithoutVectorsGivesALevelTorso)
{
  TruthRun run({message("left", "(GT (mypos (pose 1 2 0.5)))")});
  ASSERT_TRUE(run.initialized);
  const Groundtruth& truth = run.run();
  EXPECT_EQ(truth.height, 0.);
  EXPECT_EQ(truth.uprightVec, Vector3<>());
  EXPECT_EQ(truth.forwardVec, Vector3<>());
  RotationMatrix heading;
  // Built from the same float value because the matrices are compared exactly, without a
  // tolerance.
  heading.rotateZ(static_cast<double>(0.5f));
  EXPECT_EQ(truth.torsoPose.rotation, heading);
  EXPECT_EQ(truth.torsoPose.translation, Vector3<>(1., 2., 0.));
  EXPECT_EQ(truth.torsoOverGround, Pose3D());
  EXPECT_EQ(run.get<TorsoAngles>().angleX, 0.);
  EXPECT_EQ(run.get<TorsoAngles>().angleY, 0.);
  EXPECT_EQ(run.get<TorsoPose>().translation, Vector3<>());
}

TEST(Groundtruth, TorsoOrientationFromTheUpAndForwardVectors)
{
  // Heading pi/2, the torso leaning forward by 0.3 and rolled by 0.2, vectors
  // given in the server frame.
  const double heading = pi / 2;
  RotationMatrix torso;
  // Yaw first, then pitch, then roll, each about the already turned axes. The roll therefore
  // leaves the forward vector alone, and its z is just -sin(0.3), about -0.296.
  torso.rotateZ(heading).rotateY(0.3).rotateX(0.2);
  const Vector3<> up = torso * Vector3<>(0., 0., 1.);
  const Vector3<> forward = torso * Vector3<>(1., 0., 0.);
  char text[256];
  std::snprintf(text, sizeof(text), "(GT (mypos (pose 1 2 %.9f) (up %.9f %.9f %.9f) (z 0.3) (forward %.9f %.9f %.9f)))",
                heading, up.x, up.y, up.z, forward.x, forward.y, forward.z);
  TruthRun run({message("left", text)});
  ASSERT_TRUE(run.initialized);
  const Groundtruth& truth = run.run();
  // The vectors in the heading frame: no yaw left.
  EXPECT_NEAR(truth.forwardVec.y, 0., 1e-6);
  EXPECT_NEAR(truth.forwardVec.z, -std::sin(0.3), 1e-6);
  // Comparing with the server frame's z is valid here: taking out the heading turns about the
  // vertical axis and keeps every z.
  EXPECT_NEAR(truth.torsoOverGround.rotation.c[0].z, forward.z, 1e-6); // x axis along the forward vector
  EXPECT_NEAR(truth.torsoOverGround.rotation.c[2].y, truth.uprightVec.y, 1e-6); // z axis along the up vector
  EXPECT_NEAR(truth.torsoOverGround.translation.z, 0.3, 1e-7);
  // The heading is back in this pose, so its x axis has to match the vector as sent.
  EXPECT_NEAR((truth.torsoPose.rotation * Vector3<>(1., 0., 0.) - forward).abs(), 0., 1e-6);
  const TorsoAngles& angles = run.get<TorsoAngles>();
  // The torso rotation without its heading, since the torso angles describe only the tilt.
  RotationMatrix tilt;
  tilt.rotateY(0.3).rotateX(0.2);
  EXPECT_NEAR(angles.angleY, tilt.getYAngle(), 1e-6);
  EXPECT_NEAR(angles.angleY, 0.3, 1e-6); // leaning forward is positive
  EXPECT_NEAR(angles.angleX, tilt.getXAngle(), 1e-6);
  EXPECT_FALSE(angles.calibrated); // left as it is
  EXPECT_NEAR(run.get<TorsoPose>().translation.z, 0.3, 1e-7);
}

TEST(Groundtruth, RobotListsAndRelativePoses)
{
  // The own team's entries arrive before this message's player number: only
  // the player number the parser holds at that moment (0 here) is left out.
  const std::string early = "(time (now 1))(GS (t 0) (pm PlayOn))(GT (mypos (pose 0 0 1.5707963)) "
                            "(P (team Veltrunes) (id 3) (pose 0 1 0)) (P (team Veltrunes) (id 0) (pose 5 5 0)))";
  // This message names the player as 3 before the truth, so the teammate with id 3 is dropped. Id
  // 4.9 is cut to 4, not rounded to 5. "Veltrunes2" shares only the beginning of the name, so its
  // number 3 is kept as an opponent.
  const std::string later = message("left", "(GT (mypos (pose 0 0 0)) (P (team Veltrunes) (id 3) (pose 0 1 0)) "
                                            "(P (team Veltrunes) (id 4.9) (pose 2 0 3.5)) "
                                            "(P (team Veltrunes2) (id 3) (pose 1 0 -3.5)))");
  TruthRun run({early, later});
  ASSERT_TRUE(run.initialized);
  const Groundtruth& first = run.run();
  // Id 0 matched the number held at that time and was left out; id 3 stayed.
  ASSERT_EQ(first.teammates.size(), 1u);
  const OtherRobotsData::Robot& ahead = first.teammates[0];
  EXPECT_EQ(ahead.unum, 3);
  // Straight ahead at 1 m of a robot facing pi/2.
  EXPECT_NEAR(ahead.relativePose.translation.x, 1., 1e-6);
  EXPECT_NEAR(ahead.relativePose.translation.y, 0., 1e-6);

  const Groundtruth& second = run.run();
  ASSERT_EQ(second.teammates.size(), 1u); // number 3 is this robot now
  EXPECT_EQ(second.teammates[0].unum, 4);
  // Relative rotations are normalised, unlike the own pose: 3.5 becomes about -2.783, and -3.5
  // below becomes about 2.783.
  EXPECT_NEAR(second.teammates[0].relativePose.rotation, 3.5f - 2. * pi, 1e-6);
  ASSERT_EQ(second.opponents.size(), 1u); // another team name, byte by byte
  EXPECT_NEAR(second.opponents[0].relativePose.rotation, -3.5f + 2. * pi, 1e-6);
  EXPECT_EQ(second.opponents[0].confidence, 1.0);
}

TEST(Groundtruth, AMessageWithoutTruthKeepsTheLastValuesButNotTheRobots)
{
  TruthRun run({message("left", "(GT (mypos (pose 1 2 0.5)) (B (3 4 0.1)) (P (team Other) (id 2) (pose 1 3 1)))"),
                message("left", "")});
  ASSERT_TRUE(run.initialized);
  // Only fills in the values; the checks are about what the second message, which has no truth,
  // leaves of them.
  run.run();
  const Groundtruth& truth = run.run();
  EXPECT_FALSE(truth.valid);
  EXPECT_TRUE(truth.opponents.empty());
  EXPECT_NEAR(truth.myself.translation.y, 2., 1e-9);
  EXPECT_NEAR(truth.ball.x, 3., 1e-9);
  // The module keeps the robots of the last message with truth and still writes the rest.
  EXPECT_EQ(run.get<OtherRobots>().opponents.size(), 1u);
  EXPECT_NEAR(run.get<RobotPose>().pose.translation.x, 1., 1e-9);
  EXPECT_NEAR(run.get<BallPos>().absPos.y, 4., 1e-9);
}

// No configuration file is written here, so the parser runs with its default, although the message
// does contain truth.
TEST(Groundtruth, NothingIsPublishedUnlessSwitchedOn)
{
  TruthRun run({message("right", "(GT (mypos (pose 1 2 0.5)) (B (3 4 0.1)))")}, false);
  ASSERT_TRUE(run.initialized);
  const Groundtruth& truth = run.run(2);
  EXPECT_FALSE(truth.valid);
  EXPECT_EQ(truth.myself.translation, Vector2<>());
  EXPECT_EQ(truth.torsoPose, Pose3D());
  run.harness.stop();
  // The test never wrote this file: the agent's modules did, with the default value. It is read
  // only after stop().
  EXPECT_EQ(run.harness.readFile("config/Parser.cfg"), "parseGroundtruth=0\n");
}

TEST(Groundtruth, ListsTravelMemberWise)
{
  Groundtruth truth;
  truth.valid = true;
  // Pose2D takes the rotation first, then x and y.
  truth.myself = Pose2D(0.5, 1., 2.);
  truth.opponents.resize(2);
  // Only the second robot is filled in, so a list that loses its length or the order of its
  // elements fails the checks below.
  truth.opponents[1].unum = 7;
  truth.opponents[1].relativePose = Pose2D(-1., 3., 4.);
  std::vector<char> buffer(4096);
  const int written = truth.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
  ASSERT_GT(written, 0);
  Groundtruth copy;
  // Reading has to consume exactly the bytes written; a differing count would mean the two
  // directions disagree about the layout.
  ASSERT_EQ(copy.readFromBufferChecked(buffer.data(), written), written);
  EXPECT_TRUE(copy.valid);
  EXPECT_EQ(copy.myself.rotation, 0.5);
  ASSERT_EQ(copy.opponents.size(), 2u);
  EXPECT_EQ(copy.opponents[1].unum, 7);
  EXPECT_EQ(copy.opponents[1].relativePose.translation.y, 4.);
}
