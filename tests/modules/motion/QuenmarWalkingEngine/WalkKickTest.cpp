// In-walk kick descriptions (reader, formulas, playback of the tracks) and
// the kick player (selection by kick type, mirroring, the stance offsets).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "math/Common.h"
#include "modules/motion/QuenmarWalkingEngine/KickPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineKick.h"

namespace
{
// Parses `text` as file "k.cfg"; returns what the reader printed.
std::string parse(WalkingEngineKick& kick, const std::string& text, bool* ok = nullptr)
{
  testing::internal::CaptureStdout();
  const bool result = kick.parseDescription("k.cfg", text.c_str());
  if(ok)
    *ok = result;
  return testing::internal::GetCapturedStdout();
}

float refXOf(const std::string& formula, const Vector2<>& ball = Vector2<>(), const Vector2<>& target = Vector2<>())
{
  WalkingEngineKick kick;
  bool ok = false;
  const std::string printed = parse(kick, "setRefX " + formula + "\n", &ok);
  EXPECT_TRUE(ok) << formula << ": " << printed;
  kick.setFormulaParameters(ball, target);
  return kick.evaluateRefX(-999.f);
}
} // namespace

TEST(WalkKickReaderTest, MalformedLinesAreReportedWithTheirLineAndTheFileFails)
{
  struct Case
  {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
    {"setLeg 0 -10 0 0 0 0", "expected float"}, // "0 -10" is the difference 0 - 10: one value short
    {"setRefX 2 * 3 * 4", "expected end of line"},
    {"setLeg 2 * 3 * 4 0 0 0 0", "expected float"},
    {"setRefX ($1)", "expected integer"},
    {"setRefX $x", "expected integer"},
    {"setRefX (-1.5)", "expected float"},
    {"setRefX .5", "expected float"},
    {"setRefX 1e3", "expected end of line"},
    {"setRefX (1 + 2", "expected ')'"},
    {"setType Walking", "expected 'standing' or 'walking'"},
    {"setleg 0 0 0 0 0 0", "expected keyword"},
    {"set-Type walking", "expected string"},
    {"setRefX 5 x", "expected end of line"},
    {"proceed", "expected float"},
  };
  for(const Case& c : cases)
  {
    WalkingEngineKick kick;
    bool ok = true;
    const std::string printed = parse(kick, std::string("proceed 100\n") + c.line + "\nproceed 100\n", &ok);
    EXPECT_FALSE(ok) << c.line;
    EXPECT_EQ(printed, std::string("k.cfg:2: ") + c.message + "\nk.cfg: : failed to load file\n") << c.line;
    EXPECT_FALSE(kick.hasPhases()) << c.line;
    for(const auto& track : kick.tracks)
      EXPECT_TRUE(track.empty()) << c.line;
  }
}

TEST(WalkKickReaderTest, EveryFaultyLineIsReportedBeforeTheFailure)
{
  WalkingEngineKick kick;
  bool ok = true;
  const std::string printed =
      parse(kick, "proceed 100\nsetHead 0 0\nsetHead 0\nproceed 100\r\n\r\n\rsetArms 1 2 3 4 5 6 7 x\nproceed 1\n", &ok);
  EXPECT_FALSE(ok);
  // CR LF, CR and LF each end a line.
  EXPECT_EQ(printed, "k.cfg:3: expected float\nk.cfg:7: expected float\nk.cfg: : failed to load file\n");
}

TEST(WalkKickReaderTest, AcceptedSpellings)
{
  const char* const lines[] = {"",
                               "   ",
                               "# a comment",
                               "\t; another",
                               "setRefX 5 # note",
                               "proceed 100;x",
                               "setRefX ( -1.5 )",
                               "setRefX ( $1 )",
                               "setRefX 2*3*4",
                               "setRefX (2 * 3) * 4",
                               "setRefX 5.",
                               "setRefX -3 - -2",
                               "setLeg 0 ( -10 ) 0 0 0 0",
                               "setType standing",
                               "setPreStepSize 1 2 3 4 5 6"};
  for(const char* line : lines)
  {
    WalkingEngineKick kick;
    bool ok = false;
    EXPECT_EQ(parse(kick, std::string(line) + "\n", &ok), "") << line;
    EXPECT_TRUE(ok) << line;
  }
}

TEST(WalkKickReaderTest, FormulaValues)
{
  EXPECT_EQ(refXOf("1 + 2 + 3"), 6.f);
  EXPECT_EQ(refXOf("2*3*4"), 24.f);
  EXPECT_EQ(refXOf("(2 * 3) * 4"), 24.f);
  EXPECT_EQ(refXOf("1 - 2 * 3"), -5.f); // products first
  EXPECT_EQ(refXOf("10 / 4"), 2.5f);
  EXPECT_EQ(refXOf("-3 - -2"), -1.f);
  EXPECT_EQ(refXOf("5."), 5.f);
  EXPECT_EQ(refXOf("$7"), 0.f);
  EXPECT_EQ(refXOf("( $-1 )"), 0.f);
  // $0, $1: ball x, y; $2, $3: target x, y.
  // (A parameter must be followed by a blank, and after a product of two
  // operands the next operator must follow at once: parentheses keep it simple.)
  EXPECT_EQ(refXOf("$0 + ( $1 * 10 ) + ( $2 * 100 ) + ( $3 * 1000 )", Vector2<>(1., 2.), Vector2<>(3., 4.)), 4321.f);
}

TEST(WalkKickReaderTest, StepSizesDurationAndRefX)
{
  WalkingEngineKick kick;
  ASSERT_EQ(parse(kick, "setPreStepSize 1 2 3 4 5 6\nsetDuration 400\n"), "");
  float rotation = -1.f;
  Vector3<> translation;
  kick.evaluatePreStepSize(rotation, translation);
  EXPECT_EQ(translation, Vector3<>(1., 2., 3.)); // the 4th and 5th values are not used
  EXPECT_EQ(rotation, 6.f);
  kick.evaluateStepSize(rotation, translation); // not given: 0
  EXPECT_EQ(translation, Vector3<>());
  EXPECT_EQ(rotation, 0.f);
  EXPECT_FLOAT_EQ(kick.evaluateDuration(), 0.4f); // s
  EXPECT_EQ(kick.evaluateRefX(7.f), 7.f);

  // A later file replaces what it gives and keeps the rest.
  ASSERT_EQ(parse(kick, "setStepSize 10 0 0 0 0 0.5\n"), "");
  kick.evaluatePreStepSize(rotation, translation);
  EXPECT_EQ(translation, Vector3<>(1., 2., 3.));
  kick.evaluateStepSize(rotation, translation);
  EXPECT_EQ(translation, Vector3<>(10., 0., 0.));
  EXPECT_EQ(rotation, 0.5f);
}

TEST(WalkKickReaderTest, MissingFileAndEmptyFile)
{
  WalkingEngineKick kick;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(kick.loadDescription("no/such/walkkick.cfg"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(kick.hasPhases());

  // Empty: valid, every track from the caller's value to the caller's value.
  ASSERT_EQ(parse(kick, ""), "");
  for(const auto& track : kick.tracks)
    EXPECT_EQ(track.size(), 2u);
  kick.startPlayback();
  EXPECT_EQ(kick.kickLength, 0.f);
  EXPECT_EQ(kick.getValue(WalkingEngineKick::kickFootX, 3.f), 3.f);
}

TEST(WalkKickPlaybackTest, TrackFollowsAHermiteCurveThroughItsPhases)
{
  // proceed 100, set F = 10, proceed 200: from the caller's value to F in the
  // first 100 ms (tangent 0 at the start, F/400 per ms at 100 ms), back to
  // the caller's value by 300 ms.
  WalkingEngineKick kick;
  ASSERT_EQ(parse(kick, "proceed 100\nsetLeg 10 0 0 0 0 0\nproceed 200\n"), "");
  EXPECT_FALSE(kick.advanceTime(0.01f)); // not started
  EXPECT_EQ(kick.kickTime, 0.f);
  kick.startPlayback();
  EXPECT_EQ(kick.kickLength, 300.f);

  struct Sample
  {
    float timeMs;
    float value; // with the caller's value 0
  };
  // s = 0.5 in the first phase: (D - A) / 4 + A / 8 with D = F, A = -2F + F/400.
  // s = 0.5 in the second: F + M/2 + (D - A) / 4 + A / 8 with M = F/400,
  // D = -F - M, A = -2D - M.
  const Sample samples[] = {{0.f, 0.f}, {50.f, 4.996875f}, {100.f, 10.f}, {200.f, 5.003125f}, {299.f, 0.00075f}};
  float previous = 0.f;
  for(const Sample& sample : samples)
  {
    EXPECT_TRUE(kick.advanceTime((sample.timeMs - previous) * 0.001f)) << sample.timeMs;
    previous = sample.timeMs;
    EXPECT_NEAR(kick.getValue(WalkingEngineKick::kickFootX, 0.f), sample.value, 2e-4) << sample.timeMs;
    // A track without sets holds the caller's value.
    EXPECT_EQ(kick.getValue(WalkingEngineKick::headPan, 0.3f), 0.3f) << sample.timeMs;
  }
  // Track 0 is the clock: running until 300 ms.
  EXPECT_FALSE(kick.advanceTime(0.001f));
  EXPECT_EQ(kick.getValue(WalkingEngineKick::kickFootX, 0.25f), 0.25f);
}

TEST(WalkKickPlaybackTest, StandingKickIsTimedWhileItPlays)
{
  // The second phase lasts $0 ms: a walking kick reads it at the start, a
  // standing kick when its first values are computed.
  const std::string phases = "proceed 100\nsetLeg 10 0 0 0 0 0\nproceed $0\nsetLeg 20 0 0 0 0 0\nproceed 100\n";
  for(const bool standing : {false, true})
  {
    WalkingEngineKick kick;
    ASSERT_EQ(parse(kick, (standing ? "setType standing\n" : "") + phases), "");
    EXPECT_EQ(kick.standingKick, standing);
    kick.setFormulaParameters(Vector2<>(50., 0.), Vector2<>());
    kick.startPlayback();
    kick.setFormulaParameters(Vector2<>(150., 0.), Vector2<>());
    EXPECT_EQ(kick.kickLength, standing ? -1.f : 250.f);
    int cycles = 0;
    while(kick.advanceTime(0.01f) && cycles < 100)
    {
      for(int track = 0; track < WalkingEngineKick::numOfTracks; ++track)
        kick.getValue(track, 0.f);
      ++cycles;
    }
    EXPECT_EQ(cycles, standing ? 34 : 24) << standing; // 350 and 250 ms of 10 ms cycles
  }
}

TEST(KickPlayerTest, KickTypesSelectDescriptionsAndAnythingElseIsNoKick)
{
  KickPlayer player;
  parse(player.kicks[0], "setType standing\nproceed 100\n");
  // kicks[1] has no phases, as after a missing or faulty file.
  const int expected[] = {0, 1, 2, 0, 0, 0, 0};
  const int types[] = {0, 1, 2, 3, 4, 5, -1};
  for(int i = 0; i < 7; ++i)
    EXPECT_EQ(player.usableKickType(types[i]), expected[i]) << types[i];
  EXPECT_TRUE(player.isStandingKick(2));
  EXPECT_FALSE(player.isStandingKick(3));
  EXPECT_FALSE(player.isStandingKick(7));
  EXPECT_EQ(player.evaluateRefX(4, 15.f), 15.f);

  player.startKick(3, Vector2<>(), Vector2<>());
  EXPECT_FALSE(player.isKickRunning());
}

TEST(KickPlayerTest, EvenKicksPlayTheDescriptionMirroredWithTheRightFoot)
{
  const std::string description = "setPreStepSize 10 20 0 0 0 0.3\n"
                                  "proceed 100\n"
                                  "setLeg 30 $1 5 0.1 0.2 0.3\n"
                                  "setHead 0.2 0.1\n"
                                  "setArms 1 0 0 0 0 0 0 2\n"
                                  "proceed 100\n";
  const auto stanceOf = [&](int kickType) {
    KickPlayer player;
    parse(player.kicks[0], description);
    player.startKick(kickType, Vector2<>(100., 40.), Vector2<>(1000., 0.));
    player.advance(0.1f);
    TargetStance stance;
    stance.headJointAngles[0] = 0.5f;
    stance.headJointAngles[1] = 1000.f; // not requested: stays
    player.addToStance(stance);
    return stance;
  };

  const TargetStance left = stanceOf(1);
  EXPECT_NEAR(left.leftFootPose.translation.x, 30., 1e-4);
  EXPECT_NEAR(left.leftFootPose.translation.y, 40., 1e-4); // $1: the ball's y
  EXPECT_NEAR(left.leftFootPose.translation.z, 5., 1e-4);
  const Vector3<> leftRotation = left.leftFootPose.rotation.getRotationVector();
  EXPECT_NEAR(leftRotation.x, 0.1, 1e-5);
  EXPECT_NEAR(leftRotation.y, 0.2, 1e-5);
  EXPECT_NEAR(leftRotation.z, 0.3, 1e-5);
  EXPECT_EQ(left.rightFootPose.translation, Vector3<>());
  EXPECT_NEAR(left.headJointAngles[0], 0.7f, 1e-6);
  EXPECT_EQ(left.headJointAngles[1], 1000.f);
  EXPECT_NEAR(left.leftArmJointAngles[0], 1.f, 1e-6);
  EXPECT_NEAR(left.rightArmJointAngles[3], 2.f, 1e-6);

  // Mirrored: the ball's y is negated for the formulas, then the foot's y and
  // its rotations about x and z, so the right foot does what the left did.
  const TargetStance right = stanceOf(2);
  EXPECT_NEAR(right.rightFootPose.translation.x, 30., 1e-4);
  EXPECT_NEAR(right.rightFootPose.translation.y, 40., 1e-4);
  EXPECT_NEAR(right.rightFootPose.translation.z, 5., 1e-4);
  const Vector3<> rightRotation = right.rightFootPose.rotation.getRotationVector();
  EXPECT_NEAR(rightRotation.x, -0.1, 1e-5);
  EXPECT_NEAR(rightRotation.y, 0.2, 1e-5);
  EXPECT_NEAR(rightRotation.z, -0.3, 1e-5);
  EXPECT_EQ(right.leftFootPose.translation, Vector3<>());
  EXPECT_NEAR(right.headJointAngles[0], 0.3f, 1e-6);
  EXPECT_NEAR(right.rightArmJointAngles[0], 1.f, 1e-6);
  EXPECT_NEAR(right.leftArmJointAngles[3], 2.f, 1e-6);

  // The step sizes too.
  KickPlayer player;
  parse(player.kicks[0], description);
  float rotation = 0.f;
  Vector3<> translation;
  player.evaluatePreStepSize(2, rotation, translation);
  EXPECT_EQ(translation, Vector3<>(10., -20., 0.));
  EXPECT_FLOAT_EQ(rotation, -0.3f);
}

TEST(KickPlayerTest, NonFiniteTrackValuesLeaveTheStanceAlone)
{
  KickPlayer player;
  parse(player.kicks[0], "proceed 100\nsetLeg 1/0 0 0 0 0 0\nproceed 100\n");
  player.startKick(1, Vector2<>(), Vector2<>());
  player.advance(0.1f);
  TargetStance stance;
  player.addToStance(stance);
  EXPECT_EQ(stance.leftFootPose.translation, Vector3<>());
}
