/*
 * Checks where the self-locator places its particles, which events make it place them anew, and
 * whether the estimate finds a known pose. Each test builds a harness, feeds the inputs, calls
 * init() and, except where missing inputs or a second process are the subject, applies
 * standardInputs(). cycleMoves() then sets one step's inputs, runs a cycle and reports whether the
 * published particles changed. Placement depends on what happened in earlier cycles, so the order
 * of steps matters and each scenario gets a fresh harness.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "FeatureTestInputs.h"
#include "math/Common.h"
#include "modules/modeling/AugmentedSelfLocator2.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

using testsupport::ModuleHarness;

namespace
{
// Every line ends in a newline, because RunsInOneProcessOnly appends the next section header
// directly to this text.
const std::string locatorLines = "AugmentedSelfLocator2 RobotPose\n"
                                 "AugmentedSelfLocator2 LocalRobotPose\n"
                                 "AugmentedSelfLocator2 RobotPoseMisc\n";
const std::string locatorConfig = "[main]\n" + locatorLines;

class AugmentedSelfLocator2Test : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Seeds both C random generators before every test, so that numbers drawn from them repeat
    // from run to run and do not depend on which tests ran earlier.
    std::srand(1);
    srand48(1);
  }

  // Calibrated, standing, field player, side vote undecided and not known
  // without votes, so that neither the side check nor the known-location
  // mirroring moves particles.
  static void standardInputs(ModuleHarness& harness)
  {
    TorsoAngles torso;
    torso.calibrated = true;
    harness.set(torso);
    SideModel side;
    side.knownLocation = false;
    // Value 2 stands for the undecided vote; FindsItsPoseFromGoalPostsAndCrossings overwrites it
    // after this call.
    side.sideInt = 2;
    harness.set(side);
    PlayerRole role;
    role.roleInt = PlayerRole::striker;
    harness.set(role);
  }

  // Steps are written as bare braces, so the order of the fields is part of every script below.
  // Contact and penalized are neighbouring bools, and swapping them would still compile.
  struct Step
  {
    int playMode;
    bool contact;
    bool penalized;
    int timeMs;
    bool gameController;
  };

  // Runs one cycle with these inputs; true when the particles were placed anew.
  static bool cycleMoves(ModuleHarness& harness, const Step& step)
  {
    harness.fed<Gamestate>().playmodeInt = step.playMode;
    harness.fed<Gamestate>().gameControllerRunning = step.gameController;
    harness.fed<GroundContactState>().contact = step.contact;
    harness.fed<PlayerInfo>().penalized = step.penalized;
    harness.fed<FrameInfo>().timeMs = step.timeMs;
    // Takes a copy, since the cycle may overwrite the published samples. The comparison is exact:
    // a change in any particle counts, whether it comes from a placement, a mirroring or noise.
    // The answer therefore means "placed anew" only while nothing else moves the particles, as in
    // the tests that configure no noise.
    const std::vector<Pose2D> before = harness.get<RobotPoseMisc>()->samples;
    harness.runCycles(1);
    return harness.get<RobotPoseMisc>()->samples != before;
  }

  static const std::vector<Pose2D>& samples(ModuleHarness& harness) { return harness.get<RobotPoseMisc>()->samples; }
};
} // namespace

TEST_F(AugmentedSelfLocator2Test, StartsOnTheTouchLinesAndThenInTheOwnHalf)
{
  ModuleHarness harness(locatorConfig);
  featuretest::feedLocatorInputs(harness);
  ASSERT_TRUE(harness.init());
  standardInputs(harness);
  harness.runCycles(1); // play mode 17 at construction
  const RobotPoseMisc& misc = *harness.get<RobotPoseMisc>();
  const std::string text = testsupport::toText(*harness.get<RobotPoseMisc>());
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(text.rfind("[samples] 100 {[rotation] ", 0), 0u) << text.substr(0, 60);
  ASSERT_EQ(misc.samples.size(), 100u);
  double sinSum[2] = {0.0, 0.0}, cosSum[2] = {0.0, 0.0};
  for(std::size_t i = 0; i < 100; ++i)
  {
    SCOPED_TRACE(i);
    const Pose2D& s = misc.samples[i];
    EXPECT_GE(s.translation.x, -15.0);
    EXPECT_LE(s.translation.x, 0.0);
    EXPECT_NEAR(std::abs(s.translation.y), 10.0, 1.0);
    // The first 50 particles belong to the +y touch line and the other 50 to the -y line.
    EXPECT_EQ(s.translation.y > 0.0, i < 50);
    // Sums sines and cosines to get a mean direction, since a plain average of angles goes wrong
    // where they wrap at pi.
    sinSum[i < 50 ? 0 : 1] += std::sin(s.rotation);
    cosSum[i < 50 ? 0 : 1] += std::cos(s.rotation);
  }
  // Facing into the field: about -pi/2 on the +y line, +pi/2 on the -y line.
  EXPECT_NEAR(std::atan2(sinSum[0], cosSum[0]), -pi_2, 0.3);
  EXPECT_NEAR(std::atan2(sinSum[1], cosSum[1]), pi_2, 0.3);
  EXPECT_EQ(harness.get<RobotPose>()->confidence, -99999.0) << "the filter does not run without play mode";

  // Further cycles without play mode place nothing.
  EXPECT_FALSE(cycleMoves(harness, {noPlayMode, true, false, 20, false}));
  // Before kick-off: one placement in the own half, headings within 60 degrees.
  EXPECT_TRUE(cycleMoves(harness, {beforeKickOff, true, false, 40, false}));
  for(const Pose2D& s : samples(harness))
  {
    EXPECT_LE(s.translation.x, 0.0);
    EXPECT_LE(std::abs(s.rotation), pi / 3.0 + 1e-9);
  }
  const std::string pose = testsupport::toText(*harness.get<RobotPose>());
  EXPECT_NE(pose.find("[validity] 0.010000"), std::string::npos) << pose;
  // One run of the filter without percepts scales the start value by 0.95: -99999 * 0.95 =
  // -94999.05. The second run below makes it about -90249.1.
  EXPECT_NE(pose.find("[confidence] -94999.050000"), std::string::npos) << pose;
  // Both pose representations must carry the same content, compared in their binary form.
  EXPECT_EQ(testsupport::toBinary(*harness.get<LocalRobotPose>()), testsupport::toBinary(*harness.get<RobotPose>()));
  EXPECT_FALSE(cycleMoves(harness, {beforeKickOff, true, false, 60, false}));
  EXPECT_DOUBLE_EQ(harness.get<RobotPose>()->confidence, -99999.0 * 0.95 * 0.95);
}

TEST_F(AugmentedSelfLocator2Test, PlacementTriggers)
{
  struct Script
  {
    const char* name;
    std::vector<Step> steps;
    // Holds one expected answer per step and is read with the same index, so it must be as long as
    // steps.
    std::vector<bool> placed;
  };
  // In the first script play mode 0 places once at 0 ms, and after that only the loss of contact
  // does (40 and 100 ms), neither staying lifted nor being put down. Coming back to 0 from 1
  // places nothing. With the game controller a penalty starting at 1000 ms has lasted exactly 10 s
  // at 11000 ms, which is not yet enough; the step at 11020 ms places.
  const std::vector<Script> scripts = {
      {"before kick-off, lifted, put down, lifted again",
       {{0, true, false, 0, false}, {0, true, false, 20, false}, {0, false, false, 40, false},
        {0, false, false, 60, false}, {0, true, false, 80, false}, {0, false, false, 100, false}},
       {true, false, true, false, false, true}},
      {"play on to before kick-off",
       {{1, true, false, 0, false}, {0, true, false, 20, false}, {0, true, false, 40, false}},
       {false, false, false}},
      {"a goal and the next kick-off",
       {{1, true, false, 0, false}, {7, true, false, 20, false}, {4, true, false, 40, false},
        {1, true, false, 60, false}},
       {false, false, false, false}},
      {"game controller starts",
       {{gameControllerInitial, true, false, 0, true}, {gameControllerInitial, true, false, 20, true}},
       {true, false}},
      {"penalized with the game controller: back on the touch lines after 10 s",
       {{1, true, false, 0, true}, {1, true, true, 1000, true}, {1, true, true, 11000, true},
        {1, true, true, 11020, true}},
       {false, false, false, true}},
  };
  for(const Script& script : scripts)
  {
    SCOPED_TRACE(script.name);
    // A new harness per script, because past placements, contact and penalties are remembered
    // between cycles.
    ModuleHarness harness(locatorConfig);
    featuretest::feedLocatorInputs(harness);
    ASSERT_TRUE(harness.init());
    standardInputs(harness);
    // Start from the first placement without play mode.
    ASSERT_TRUE(cycleMoves(harness, {noPlayMode, true, false, 0, false}));
    for(std::size_t k = 0; k < script.steps.size(); ++k)
      EXPECT_EQ(cycleMoves(harness, script.steps[k]), script.placed[k]) << "step " << k;
  }
}

TEST_F(AugmentedSelfLocator2Test, PenalizedRobotReturnsOnTheLeftTouchLine)
{
  ModuleHarness harness(locatorConfig);
  featuretest::feedLocatorInputs(harness);
  ASSERT_TRUE(harness.init());
  standardInputs(harness);
  cycleMoves(harness, {noPlayMode, true, false, 0, false});
  EXPECT_FALSE(cycleMoves(harness, {playOn, true, false, 20, false}));
  EXPECT_FALSE(cycleMoves(harness, {playOn, true, true, 40, false}));
  // Without the game controller there is no 10 s wait: the first penalized cycle still leaves the
  // particles alone and the second one, 20 ms later, places them.
  EXPECT_TRUE(cycleMoves(harness, {playOn, true, true, 60, false}));
  int onLeftLine = 0;
  for(std::size_t i = 0; i < 25; ++i)
  {
    const Pose2D& s = samples(harness)[i];
    // The sign of y is kept, so a particle on the line at -10 does not count.
    onLeftLine += std::abs(s.translation.y - 10.0) < 1.0;
  }
  EXPECT_EQ(onLeftLine, 25);
  // The penalty places the particles once; staying penalized does not repeat it.
  EXPECT_FALSE(cycleMoves(harness, {playOn, true, true, 80, false}));
  // While penalized the estimate repeats itself.
  const RobotPose before = *harness.get<RobotPose>();
  // Runs the cycles directly, so the inputs of the last step, including the time of 80 ms, stay as
  // they are.
  harness.runCycles(3);
  EXPECT_EQ(testsupport::toBinary(*harness.get<RobotPose>()), testsupport::toBinary(const_cast<RobotPose&>(before)));
}

TEST_F(AugmentedSelfLocator2Test, GoalieBallMirrorsTheParticlesOnlyOnAFreshReport)
{
  // The fed time is 5000 ms, so 4900 is a report 100 ms old, while 0 and -1 must not count as
  // received.
  for(int timeReceived : {0, -1, 4900})
  {
    SCOPED_TRACE(timeReceived);
    ModuleHarness harness(locatorConfig);
    featuretest::feedLocatorInputs(harness);
    ASSERT_TRUE(harness.init());
    standardInputs(harness);
    cycleMoves(harness, {noPlayMode, true, false, 0, false});
    cycleMoves(harness, {playOn, true, false, 5000, false});
    const Pose2D estimate = harness.get<RobotPose>()->pose;
    // The estimate has to start in the own half, or the positive x checked at the end would not
    // prove a mirroring.
    ASSERT_LT(estimate.translation.x, 0.0);

    LocalBallPos ownBall;
    ownBall.relativePos = Vector2<>(0.2, 0.0);
    ownBall.confidence = 1.0;
    harness.set(ownBall);
    GoalieBallPos goalieBall;
    goalieBall.relativePos = Vector2<>(1.0, 0.0);
    goalieBall.confidence = 1.0;
    goalieBall.timeReceived = timeReceived;
    // Where the ball lies when this robot stands on the other half.
    goalieBall.absPos = Pose2D(normalizeAngle(estimate.rotation + pi), -estimate.translation) * ownBall.relativePos;
    // For an estimate at (-7, 0) with rotation 0, the mirrored pose is (7, 0) with rotation pi and
    // the ball 0.2 m ahead lies at (6.8, 0). The robot's own estimate puts it at (-6.8, 0), so the
    // goalie's report contradicts it and fits only the mirrored pose.
    harness.set(goalieBall);

    // The contradiction has to persist: 100 cycles must leave the particles alone and only the
    // next one may mirror them. The time stands still at 5000 ms, so the report does not age and
    // cycles are what counts here.
    for(int k = 0; k < 100; ++k)
      ASSERT_FALSE(cycleMoves(harness, {playOn, true, false, 5000, false})) << "cycle " << k;
    const bool mirrored = cycleMoves(harness, {playOn, true, false, 5000, false});
    EXPECT_EQ(mirrored, timeReceived > 0);
    if(mirrored)
    {
      EXPECT_GT(samples(harness)[0].translation.x, 0.0);
    }
  }
}

TEST_F(AugmentedSelfLocator2Test, ParticleCountIsCheckedAtInit)
{
  struct Case
  {
    int configured, used;
  };
  // Values outside 1..32767 go to the nearer limit, and 7 shows that a valid count is kept.
  for(const Case& c : {Case{0, 1}, Case{-5, 1}, Case{40000, 32767}, Case{7, 7}})
  {
    SCOPED_TRACE(c.configured);
    ModuleHarness harness(locatorConfig);
    featuretest::feedLocatorInputs(harness);
    // Written before init(), so that the file exists by the time the module reads its
    // configuration.
    harness.writeFile("config/AugmentedSelfLocator2.cfg", "nbParticles=" + std::to_string(c.configured) + "\n");
    ASSERT_TRUE(harness.init());
    standardInputs(harness);
    // Capturing starts after init(), so the message is expected in the output of the cycles.
    const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(2); });
    EXPECT_EQ(samples(harness).size(), static_cast<std::size_t>(c.used));
    if(c.used != c.configured)
    {
      EXPECT_NE(output.find("AugmentedSelfLocator2: nbParticles = " + std::to_string(c.configured) +
                            " is outside 1..32767, using " + std::to_string(c.used)),
                std::string::npos)
          << output;
    }
  }
}

TEST_F(AugmentedSelfLocator2Test, RoleAndOwnBallMustExist)
{
  ModuleHarness harness(locatorConfig);
  // standardInputs() is left out on purpose, as it would supply the PlayerRole whose absence is
  // tested. Both messages must appear in one run, so the check may not stop at the first missing
  // input.
  featuretest::feedLocatorInputs(harness, false);
  ASSERT_TRUE(harness.init());
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("AugmentedSelfLocator2 requires PlayerRole in its process"), std::string::npos) << output;
  EXPECT_NE(output.find("AugmentedSelfLocator2 requires LocalBallPos in its process"), std::string::npos) << output;
}

TEST_F(AugmentedSelfLocator2Test, RunsInOneProcessOnly)
{
  // The self-localiser's debugging singleton allows one instance per program
  // (see SelfLocatorDebuggerTest); a configuration naming it in a second
  // process is refused before a second instance could exist.
  const std::string twoProcesses = "[first]\n" + locatorLines + "[second]\nAugmentedSelfLocator2 RobotPose\n";
  bool initialised = true;
  const std::string output = ModuleHarness::captureOutput([&] {
    // The harness lives inside the captured block, so output from its construction up to its
    // destruction is searched for the message. The result of init() is not checked; it only
    // decides whether there are cycles to run.
    ModuleHarness harness(twoProcesses);
    featuretest::feedLocatorInputs(harness);
    initialised = harness.init();
    if(initialised)
    {
      harness.runCycles(1, "first");
      harness.runCycles(1, "second");
    }
  });
  EXPECT_NE(output.find("Module AugmentedSelfLocator2 already runs in process first!"), std::string::npos) << output;
  (void)initialised;
}

TEST_F(AugmentedSelfLocator2Test, FindsItsPoseFromGoalPostsAndCrossings)
{
  ModuleHarness harness(locatorConfig);
  featuretest::feedLocatorInputs(harness);
  // Some noise every cycle, so that the particles spread while the robot stands.
  harness.writeFile("config/AugmentedSelfLocator2.cfg", "translationNoise=0.2\nrotationNoise=0.05\n");
  // Comes after writing the configuration, so that the noise is in effect from the first cycle.
  ASSERT_TRUE(harness.init());
  standardInputs(harness);
  harness.fed<SideModel>().sideInt = 0;
  // Rotation comes first: 0.4 rad at (-6, 2.5). The pose lies in the own half and within 60
  // degrees of straight ahead, so the placement before kick-off spreads particles around it.
  const Pose2D truth(0.4, -6.0, 2.5);
  // What the camera side reports from there: the opponent goal's posts and
  // the T crossings of the halfway line and the touch line.
  GoalPercept goal;
  for(int side : {0, 1})
  {
    GoalPercept::GoalPost post;
    // Turns a field position into what the robot sees. The post at (15, 1.05) is (21, -1.45) away
    // from the robot, which turned by -0.4 rad gives about (18.78, -9.51).
    const Vector2<> seen = truth.inverse() * Vector2<>(15.0, side == 0 ? 1.05 : -1.05);
    post.x = seen.x;
    post.y = seen.y;
    post.lateralityInt = side;
    goal.pos.push_back(post);
  }
  harness.set(goal);
  LinePercept lines;
  const Vector2<> crossing = truth.inverse() * Vector2<>(0.0, 10.0);
  LinePercept::Intersection t;
  t.typeInt = LinePercept::Intersection::T;
  // Crossings are given in whole millimetres, and the cast cuts off the rest: (8.4470, 4.5714) m
  // becomes (8447, 4571).
  t.pos = Vector2<int>(static_cast<int>(crossing.x * 1000), static_cast<int>(crossing.y * 1000));
  lines.intersections.push_back(t);
  harness.set(lines);

  // The answer is ignored here and in the loop, since the noise moves particles in ordinary cycles
  // too.
  cycleMoves(harness, {noPlayMode, true, false, 0, false});
  // The weight floor of resampling keeps the selection mild: the particles
  // drift towards the pose over a few seconds rather than jump to it.
  for(int k = 1; k <= 250; ++k)
    cycleMoves(harness, {beforeKickOff, true, false, 20 * k, false});
  const RobotPose& pose = *harness.get<RobotPose>();
  EXPECT_NEAR(pose.pose.translation.x, truth.translation.x, 0.5);
  EXPECT_NEAR(pose.pose.translation.y, truth.translation.y, 0.5);
  // Normalizing the difference keeps two nearly equal headings on either side of pi from appearing
  // a full turn apart.
  EXPECT_NEAR(normalizeAngle(pose.pose.rotation - truth.rotation), 0.0, 0.15);
  // Scaling by 0.95 alone would leave about -0.27 after 250 cycles, so reaching 1.0 shows that the
  // percepts were used.
  EXPECT_EQ(pose.confidence, 1.0);
  EXPECT_GT(pose.validity, 0.3);
}
