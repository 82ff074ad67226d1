// The parts of the field-feature self-localiser on their own: observation
// models, candidate poses from goal posts, the pose from particle histories.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "FeatureTestInputs.h"
#include "math/Common.h"
#include "modules/modeling/SelfLocator/CenterCircleSensorModel.h"
#include "modules/modeling/SelfLocator/GoalPostsSensorModel.h"
#include "modules/modeling/SelfLocator/LineIntersectionSensorModel.h"
#include "modules/modeling/SelfLocator/LineSensorModel.h"
#include "modules/modeling/SelfLocator/PoseCalculatorParticleHistory.h"
#include "modules/modeling/SelfLocator/SampleTemplateGenerator.h"
#include "framework/StopFlag.h"
#include "modules/modeling/SelfLocator/SelfLocatorDebugger.h"

namespace
{
// Round deviations keep expected weights easy to work out: 1 m for distances and 0.2 rad for
// angles in the sensor models. nbParticles does not size the fixture's sample set, which holds one
// particle.
SelfLocatorParameters defaults()
{
  SelfLocatorParameters p;
  p.nbParticles = 100;
  p.standardDeviationFieldLinesDistance = 1.0;
  p.standardDeviationFieldLinesAngle = 0.2;
  p.standardDeviationCenterCircleAngle = 0.2;
  p.standardDeviationCenterCircleDistance = 1.0;
  p.standardDeviationGoalpostAngle = 0.2;
  p.standardDeviationGoalpostBearingDistance = 1.0;
  p.standardDeviationGoalpostSampleBearingDistance = 0.15;
  return p;
}

FieldDimensions field()
{
  FieldDimensions f;
  featuretest::fillField(f);
  return f;
}

// Normal density relative to its peak, for expected values.
double ratio(double error, double sigma)
{
  // An error of 0.5 with sigma 1 gives exp(-0.125), about 0.88; no error gives 1.
  return std::exp(-0.5 * (error / sigma) * (error / sigma));
}

// Holds a single particle, so that its weight after updateWeights() can be compared with a factor
// worked out by hand. The sensor models are built on a test's own percept and see what is written
// to it afterwards, which lets tests change the percept between calls without building a new
// model.
class SelfLocatorModelsTest : public ::testing::Test
{
protected:
  SelfLocatorParameters parameters = defaults();
  FieldDimensions fieldDimensions = field();
  SampleSet samples{1};

  void SetUp() override { samples.createSamples(); }

  void placeParticle(double x, double y, double rotation)
  {
    samples[0].translation = Vector2<>(x, y);
    samples[0].rotation = rotation;
    // updateWeights() builds on the weight it finds; starting from 1 leaves just the factor of the
    // next update.
    samples[0].weight = 1.0;
  }

  // The position is in metres relative to the robot, x ahead and y to the left.
  static GoalPercept::GoalPost post(double x, double y, int laterality)
  {
    GoalPercept::GoalPost p;
    p.x = x;
    p.y = y;
    p.lateralityInt = laterality;
    return p;
  }
};
} // namespace

TEST_F(SelfLocatorModelsTest, PointLikelihood)
{
  GoalPercept percept;
  GoalPostsSensorModel model(parameters, fieldDimensions, percept);
  const Pose2D pose(0.3, 2.0, -1.0);
  const Vector2<> landmark(15.0, 1.05);
  // Turns the landmark into the robot's coordinates, so that observation and pose agree exactly.
  // Negated and tripled below, the observation is 26.3 m too far away, where a plain normal
  // density with sigma 1 would be practically zero; the tiny but definite value expected there
  // shows the floor.
  const Vector2<> seen = Vector2<>(landmark - pose.translation).rotate(-pose.rotation);
  EXPECT_DOUBLE_EQ(model.likelihood(pose, landmark, seen, 1.0, 0.2), 1.0);

  // Far from the landmark and on the other side: both factors at their floor.
  EXPECT_NEAR(model.likelihood(pose, landmark, -seen * 3.0, 1.0, 0.2), 1.257e-10, 0.001e-10);

  // Seen at 170 deg, expected at -170 deg: 20 deg off, not 340 deg. A huge
  // distance deviation leaves the bearing factor alone.
  const Pose2D origin;
  const double r = 5.0;
  const Vector2<> expected(r * std::cos(fromDegrees(-170.0)), r * std::sin(fromDegrees(-170.0)));
  const Vector2<> observed(r * std::cos(fromDegrees(170.0)), r * std::sin(fromDegrees(170.0)));
  // 20 deg is 0.349 rad or 1.75 sigma, which gives about 0.22; an unwrapped 340 deg would give
  // practically zero.
  EXPECT_NEAR(model.likelihood(origin, expected, observed, 1e9, 0.2), ratio(fromDegrees(20.0), 0.2), 1e-6);
}

TEST_F(SelfLocatorModelsTest, GoalPostDistanceDeviationGrowsBeyondFourMetres)
{
  GoalPercept percept;
  GoalPostsSensorModel model(parameters, fieldDimensions, percept);
  model.init();
  // The particle sees the opponent's left post (15, 1.05) 4.5 m straight ahead.
  struct Case
  {
    double seenAt, sigma;
  };
  // The distance at which the post is seen selects the deviation, not the expected 4.5 m: 3.99 m
  // still uses the configured 1.0, while 4.0 m already uses 0.5 * ln(4) = 0.69 and 6.0 m gives
  // 0.90. The expected weights are about 0.88, 0.77 and 0.25.
  for(const Case& c : {Case{4.0, 0.5 * std::log(4.0)}, Case{3.99, 1.0}, Case{6.0, 0.5 * std::log(6.0)}})
  {
    SCOPED_TRACE(c.seenAt);
    // Straight ahead, as expected, so the bearing contributes a factor of 1 and the weight shows
    // the distance factor alone.
    percept.pos = {post(c.seenAt, 0.0, GoalPostsSensorModel::leftPost)};
    placeParticle(10.5, 1.05, 0.0);
    model.updateWeights(samples, {0});
    EXPECT_NEAR(samples[0].weight, ratio(4.5 - c.seenAt, c.sigma), 1e-6);
  }
}

TEST_F(SelfLocatorModelsTest, GoalPostSideDecidesTheCandidates)
{
  GoalPercept percept;
  GoalPostsSensorModel model(parameters, fieldDimensions, percept);
  model.init();
  // Exactly where the opponent's left post is expected; a post reported as a
  // right one matches neither right post, an undetermined one (or a malformed
  // side) is compared with all four.
  struct Case
  {
    int laterality;
    bool fits;
  };
  // Side 0 is left, 1 is right, and 2, 7 and -1 count as undetermined. From (12, 1.05) the post
  // seen 3 m ahead falls on (15, 1.05). Taken as a right post, its nearest candidate is (15,
  // -1.05), 0.61 rad and 0.66 m off, which gives about 0.008 for one application; the index list
  // applies it twice.
  for(const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{7, true}, Case{-1, true}})
  {
    SCOPED_TRACE(c.laterality);
    percept.pos = {post(3.0, 0.0, c.laterality)};
    placeParticle(12.0, 1.05, 0.0);
    model.updateWeights(samples, {0, 0});
    if(c.fits)
      EXPECT_DOUBLE_EQ(samples[0].weight, 1.0);
    else
      EXPECT_LT(samples[0].weight, 0.01);
  }
}

TEST_F(SelfLocatorModelsTest, UninitialisedModelsLeaveWeightsAlone)
{
  GoalPercept goalPercept;
  goalPercept.pos = {post(3.0, 0.0, 0)};
  LinePercept linePercept;
  linePercept.lines.push_back(LinePercept::Line());
  linePercept.intersections.push_back(LinePercept::Intersection());
  GoalPostsSensorModel goals(parameters, fieldDimensions, goalPercept);
  LineSensorModel lines(parameters, fieldDimensions, linePercept);
  LineIntersectionXSensorModel crossings(parameters, fieldDimensions, linePercept);
  placeParticle(0.0, 0.0, 0.0);
  testing::internal::CaptureStderr();
  goals.updateWeights(samples, {0});
  lines.updateWeights(samples, {0});
  crossings.updateWeights(samples, {0});
  // The exact match also shows that the crossings model prints nothing, although it leaves the
  // weight alone like the other two. Callers have to run init() before updateWeights().
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "GoalPostsSensorModel not initialized\nLineSensorModel not initialized\n");
  EXPECT_EQ(samples[0].weight, 1.0);
}

TEST_F(SelfLocatorModelsTest, CentreCircleAndCrossings)
{
  LinePercept percept;
  CenterCircleSensorModel circle(parameters, fieldDimensions, percept);
  circle.init();
  placeParticle(-2.0, 0.0, 0.0);
  percept.circle.pos = Vector2<int>(2500, 0); // mm: 0.5 m further than expected
  circle.updateWeights(samples, {0});
  EXPECT_EQ(samples[0].weight, 1.0) << "a spot not found changes nothing";
  percept.circle.found = true;
  // The call before left the weight at 1, so the particle need not be placed again. Two factors of
  // exp(-0.125) make exp(-0.25), about 0.78.
  circle.updateWeights(samples, {0, 0});
  EXPECT_NEAR(samples[0].weight, ratio(0.5, 1.0) * ratio(0.5, 1.0), 1e-6) << "listed twice, applied twice";

  LineIntersectionXSensorModel x(parameters, fieldDimensions, percept);
  LineIntersectionTSensorModel t(parameters, fieldDimensions, percept);
  LineIntersectionLSensorModel l(parameters, fieldDimensions, percept);
  for(LineIntersectionSensorModel* model : {static_cast<LineIntersectionSensorModel*>(&x),
                                            static_cast<LineIntersectionSensorModel*>(&t),
                                            static_cast<LineIntersectionSensorModel*>(&l)})
    model->init();
  EXPECT_EQ(x.getModelPoints().size(), 2u);
  EXPECT_EQ(t.getModelPoints().size(), 6u);
  ASSERT_EQ(l.getModelPoints().size(), 8u);
  // x = -13.2 is 1.8 m in front of the goal line at x = -15.
  EXPECT_NEAR(l.getModelPoints()[1].x, 1.8 - 15.0, 1e-6);
  EXPECT_NEAR(l.getModelPoints()[1].y, 3.0, 1e-6);

  // A T crossing seen 2 m ahead from (-2, 10) facing +x: the halfway line's top end.
  percept.intersections.resize(1);
  // Percept positions are whole millimetres relative to the robot, so 2000 is 2 m ahead and the
  // crossing falls on (0, 10).
  percept.intersections[0].pos = Vector2<int>(2000, 0);
  percept.intersections[0].typeInt = LinePercept::Intersection::T;
  placeParticle(-2.0, 10.0, 0.0);
  t.updateWeights(samples, {0});
  EXPECT_DOUBLE_EQ(samples[0].weight, 1.0);
  // Continues from the weight of 1 that the T model left. The X model scores the spot against its
  // own points even though its type says T; the index list passed in decides what a model looks
  // at.
  x.updateWeights(samples, {0});
  EXPECT_LT(samples[0].weight, 1e-3) << "no X crossing there";
}

TEST_F(SelfLocatorModelsTest, FieldLines)
{
  LinePercept percept;
  LineSensorModel model(parameters, fieldDimensions, percept);
  model.init();
  const auto& lines = model.getFieldLines();
  // A line is stored by the direction alpha of its normal and its distance d from the field
  // centre: alpha = pi with d = 15 is the goal line x = -15.
  EXPECT_EQ(lines[6].alpha, pi);
  EXPECT_EQ(lines[6].d, 15.0);
  // The centre circle is approximated by eight chords, stored from index 11 on. Their normals are
  // 45 deg apart, and a chord spanning 45 deg of a circle of radius 2 lies 2 * cos(22.5 deg) =
  // 1.85 m from the centre.
  const double chordAlphas[8] = {22.5, 67.5, 112.5, 157.5, -157.5, -112.5, -67.5, -22.5};
  for(int k = 0; k < 8; ++k)
  {
    EXPECT_NEAR(lines[static_cast<std::size_t>(11 + k)].alpha, fromDegrees(chordAlphas[k]), 1e-12);
    EXPECT_NEAR(lines[static_cast<std::size_t>(11 + k)].d, 0.9238795325112867 * 2.0, 1e-12);
  }

  // From (5, 9) facing +x the left touch line (y = 10) runs 1 m to the left.
  percept.lines.resize(1);
  percept.lines[0].first = Vector2<int>(-1000, 1000);
  percept.lines[0].last = Vector2<int>(2000, 1000);
  placeParticle(5.0, 9.0, 0.0);
  model.updateWeights(samples, {0});
  // The end points fall on (4, 10) and (7, 10), exactly on the touch line. Their scores are added,
  // not multiplied, so a perfect line doubles the weight instead of leaving it at 1.
  EXPECT_DOUBLE_EQ(samples[0].weight, 2.0);
  // 0.5 m off: each end point scores its distance factor.
  placeParticle(5.0, 8.5, 0.0);
  model.updateWeights(samples, {0});
  // Both end points now lie at y = 9.5, and 2 * 0.88 gives about 1.76.
  EXPECT_NEAR(samples[0].weight, 2.0 * ratio(0.5, 1.0), 1e-6);
  // Beyond the field's corner no model segment takes both end points: unchanged.
  placeParticle(20.0, 12.0, 0.0);
  // The end points fall on (19, 13) and (22, 13), while the field ends at (15, 10).
  model.updateWeights(samples, {0});
  EXPECT_EQ(samples[0].weight, 1.0);
}

TEST(PoseCalculatorTest, HistoryIdentifiers)
{
  SampleSet samples(100);
  samples.createSamples();
  PoseCalculatorParticleHistory calculator(samples);
  // Gives each particle a history of its own, numbered by its index, so 37 has one member. An
  // identifier without particles, such as 137, reports -1 rather than 0.
  calculator.reset();
  EXPECT_EQ(samples[37].historyId, 37);
  EXPECT_EQ(calculator.historySize(37), 1);
  EXPECT_EQ(calculator.historySize(137), -1);
  // With 100 particles the identifiers reach up to 199, and new ones are handed out from the top
  // downwards, clear of the 0 to 99 that reset() assigned.
  EXPECT_EQ(calculator.newHistoryId(), 199);
  EXPECT_EQ(calculator.newHistoryId(), 198);
}

TEST(PoseCalculatorTest, AnotherHistoryTakesOverAtHalfAsLargeAgain)
{
  // Particles far apart, so that consolidation moves none of them.
  SampleSet samples(100);
  samples.createSamples();
  PoseCalculatorParticleHistory calculator(samples);
  RobotPoseData estimate;
  // Puts the first particles into history 0 at (-10, -5), the next into history 1 at (10, 5) and
  // leaves the rest in histories of their own, since 2 + i differs for each i and cannot be 0 or
  // 1.
  const auto split = [&](int first, int second) {
    for(int i = 0; i < 100; ++i)
    {
      const int id = i < first ? 0 : i < first + second ? 1 : 2 + i;
      samples[i].historyId = id;
      samples[i].translation = Vector2<>(id == 0 ? -10.0 : id == 1 ? 10.0 : 0.1 * i, id == 1 ? 5.0 : -5.0);
    }
  };
  split(40, 10);
  calculator.calculatePose(estimate);
  EXPECT_EQ(calculator.getBestHistoryId(), 0);
  // The calculator remembers its best history between calls, so the order of the splits matters. A
  // challenger needs at least 1.5 times the size of the current best: 59 * 100 stays below 40 *
  // 150 = 6000.
  split(40, 59);
  calculator.calculatePose(estimate);
  EXPECT_EQ(calculator.getBestHistoryId(), 0) << "5900 < 6000";
  // Validity is the share of particles in the best history, here 40 of 100.
  EXPECT_FLOAT_EQ(static_cast<float>(estimate.validity), 0.4f);
  EXPECT_DOUBLE_EQ(estimate.pose.translation.x, -10.0);
  // 60 * 100 equals 40 * 150, and equality is enough to take over.
  split(40, 60);
  calculator.calculatePose(estimate);
  EXPECT_EQ(calculator.getBestHistoryId(), 1);
  EXPECT_FLOAT_EQ(static_cast<float>(estimate.validity), 0.6f);
  EXPECT_DOUBLE_EQ(estimate.pose.translation.x, 10.0);
}

TEST(PoseCalculatorTest, HeadingsAverageOnTheCircle)
{
  SampleSet samples(2);
  samples.createSamples();
  PoseCalculatorParticleHistory calculator(samples);
  samples[0].rotation = fromDegrees(179.0);
  samples[1].rotation = fromDegrees(-179.0);
  RobotPoseData estimate;
  calculator.calculatePose(estimate);
  // A plain mean of 179 and -179 deg would be 0, the opposite heading. The absolute value accepts
  // both pi and -pi, which are the same direction.
  EXPECT_NEAR(std::abs(estimate.pose.rotation), pi, 1e-9);
  EXPECT_EQ(estimate.validity, 1.0);
}

TEST(PoseCalculatorTest, ConsolidationUsesWholeMetreBounds)
{
  // The best history lies between x = 1.2 and 1.8: its bounds truncate to 1
  // and 1, so no particle can lie strictly inside and none joins it.
  SampleSet samples(10);
  samples.createSamples();
  PoseCalculatorParticleHistory calculator(samples);
  for(int i = 0; i < 10; ++i)
  {
    // Six particles form history 0, which makes it the best; the other four keep their own
    // identifiers and sit at (1.5, 1.0), amid the six but not within the truncated bounds.
    samples[i].historyId = i < 6 ? 0 : i;
    samples[i].translation = Vector2<>(i < 6 ? 1.2 + 0.1 * i : 1.5, i < 6 ? 0.5 * i : 1.0);
  }
  RobotPoseData estimate;
  // Joining happens gradually over many calls, so a single call would not show that particles are
  // really kept out.
  for(int k = 0; k < 50; ++k)
    calculator.calculatePose(estimate);
  EXPECT_EQ(calculator.historySize(0), 6);

  // With bounds 0..3 in y and a wider x spread, the particles inside join one by one.
  for(int i = 0; i < 6; ++i)
    samples[i].translation = Vector2<>(i < 3 ? 0.5 : 3.5, i < 3 ? -0.5 : 3.5);
  // Truncation is towards zero: -0.5 becomes 0 and 3.5 becomes 3. The four loose particles at
  // (1.5, 1.0) are now strictly inside, and 200 calls leave ample time for them to join.
  for(int k = 0; k < 200; ++k)
    calculator.calculatePose(estimate);
  EXPECT_EQ(calculator.historySize(0), 10);
}

TEST_F(SelfLocatorModelsTest, GoalPostPairs)
{
  GoalPercept percept;
  Gamestate gamestate;
  FrameInfo frameInfo;
  SampleTemplateGenerator generator(parameters, fieldDimensions, percept, gamestate, frameInfo);
  generator.setFieldGeometry();
  // None, one or three posts give no pair; the cases further down use exactly two.
  for(std::size_t count : {0u, 1u, 3u})
  {
    percept.pos.assign(count, post(5.0, 0.0, 0));
    generator.update();
    EXPECT_TRUE(generator.goalPostPairs.empty()) << count << " posts";
  }
  // (0, 1), (1, 0) with the posts swapped and (2, 2) take the same post as the left one.
  const GoalPercept::GoalPost a = post(5.0, 1.0, 0), b = post(5.0, -1.0, 1);
  // The undetermined posts are passed with the right-hand one first, so the expected left post at
  // y = 1 is not simply the first in the list.
  const GoalPercept::GoalPost c = post(5.0, 1.0, 2), d = post(5.0, -1.0, 2);
  for(const auto& posts : {std::vector<GoalPercept::GoalPost>{a, b}, std::vector<GoalPercept::GoalPost>{b, a},
                           std::vector<GoalPercept::GoalPost>{d, c}})
  {
    percept.pos = posts;
    // Starts from an empty list, so the pairs counted below come from this percept alone.
    generator.goalPostPairs.clear();
    generator.update();
    ASSERT_EQ(generator.goalPostPairs.size(), 2u);
    EXPECT_EQ(generator.goalPostPairs[0].firstSeen.y, 1.0);
    // The same view fits both goals, so there is one pair for each, the own goal first. Facing the
    // own goal means looking towards -x, which puts its left post at y = -1.05, while the opponent
    // goal's left post is at y = 1.05.
    EXPECT_EQ(generator.goalPostPairs[0].firstOnField.x, -15.0);
    EXPECT_NEAR(generator.goalPostPairs[0].firstOnField.y, -1.05, 1e-6);
    EXPECT_EQ(generator.goalPostPairs[1].firstOnField.x, 15.0);
    EXPECT_NEAR(generator.goalPostPairs[1].firstOnField.y, 1.05, 1e-6);
  }
}

TEST_F(SelfLocatorModelsTest, DrawnPoseSeesTheGoalAsSeen)
{
  GoalPercept percept;
  Gamestate gamestate;
  FrameInfo frameInfo;
  // Set before the generator is built and used; the tight 1e-3 tolerances below depend on the
  // small deviation.
  parameters.standardDeviationGoalpostSampleBearingDistance = 1e-4; // practically no noise
  fieldDimensions.goalPostRadius = 0.f;
  SampleTemplateGenerator generator(parameters, fieldDimensions, percept, gamestate, frameInfo);
  generator.setFieldGeometry();
  // A robot at (10, 2) facing 0.3 rad sees the opponent goal's posts.
  const Pose2D truth(0.3, 10.0, 2.0);
  // The inverse pose takes field points into the robot's coordinates, as a percept would report
  // them.
  const Vector2<> left = truth.inverse() * Vector2<>(15.0, 1.05), right = truth.inverse() * Vector2<>(15.0, -1.05);
  percept.pos = {post(left.x, left.y, 0), post(right.x, right.y, 1)};
  // A fixed seed makes the std::rand() sequence repeatable, and with it the mix of true and
  // mirrored poses.
  std::srand(7);
  int mirrored = 0;
  for(int k = 0; k < 20; ++k)
  {
    generator.goalPostPairs.clear();
    generator.update();
    Sample old, result;
    // A marker value: a successful draw() must set pose and weight but leave this alone.
    result.historyId = 42;
    generator.draw(old, result);
    // Either the truth or its mirror image (the same view of the own goal);
    // the second circle intersection lies behind the goal line, off the field.
    const bool isMirror = result.translation.x < 0.0;
    mirrored += isMirror;
    // The mirror image is the pose turned by half a turn around the field centre: x and y change
    // sign and the heading becomes 0.3 + pi, brought back into range by a full turn.
    const Pose2D expected = isMirror ? Pose2D(0.3 + pi - pi2, -10.0, -2.0) : truth;
    EXPECT_NEAR(result.translation.x, expected.translation.x, 1e-3);
    EXPECT_NEAR(result.translation.y, expected.translation.y, 1e-3);
    EXPECT_NEAR(normalizeAngle(result.rotation - expected.rotation), 0.0, 1e-3);
    EXPECT_EQ(result.weight, 1.0);
    EXPECT_EQ(result.historyId, 42) << "the owner sets the history";
  }
  // At least one draw for each goal shows that both pairs are really used.
  EXPECT_GT(mirrored, 0);
  EXPECT_LT(mirrored, 20);

  // Posts seen much closer together than they stand: the circles do not meet.
  percept.pos = {post(0.3, 0.05, 0), post(0.3, -0.05, 1)};
  generator.goalPostPairs.clear();
  generator.update();
  Sample old, result;
  old.translation = Vector2<>(1.0, 2.0);
  old.weight = 0.25;
  old.historyId = 5;
  generator.draw(old, result);
  // Without a solution draw() hands back the old sample, this time including its history
  // identifier, unlike after a successful draw.
  EXPECT_EQ(result.translation, old.translation);
  EXPECT_EQ(result.weight, 0.25);
  EXPECT_EQ(result.historyId, 5);
}

TEST(SelfLocatorDebuggerTest, OneInstancePerProgram)
{
  SelfLocatorDebugger::create(nullptr);
  SelfLocatorDebugger* first = &SelfLocatorDebugger::getInstance();
  EXPECT_EQ(first->context, nullptr);
  testing::internal::CaptureStderr();
  // A second create() reports a failed assertion and requests a stop with exit status 1, but it
  // returns to the caller and does not replace the instance.
  SelfLocatorDebugger::create(nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              ::testing::MatchesRegex("modules/modeling/SelfLocator/SelfLocatorDebugger.cpp:[0-9]+: static void "
                                      "SelfLocatorDebugger::create\\(Debug&\\): "
                                      "Assertion `!selfLocatorInstance' failed.\n"));
  EXPECT_EQ(exitStatus.load(), 1);
  EXPECT_TRUE(stopRequested.load());
  EXPECT_EQ(&SelfLocatorDebugger::getInstance(), first) << "the first one stays";
  // Both flags are global to the test program. Clearing them lets the next failure be checked on
  // its own and keeps it from affecting later tests.
  exitStatus = 0;
  stopRequested = false;

  SelfLocatorDebugger::destroy();
  testing::internal::CaptureStderr();
  // Without an instance, getInstance() reports the failure but still returns an object, with a
  // null context, so callers get a valid reference.
  EXPECT_EQ(SelfLocatorDebugger::getInstance().context, nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Assertion `selfLocatorInstance' failed.\n"), std::string::npos);
  EXPECT_EQ(exitStatus.load(), 1);
  EXPECT_TRUE(stopRequested.load());
  exitStatus = 0;
  stopRequested = false;
  // Removes the instance before create(), which would otherwise report a failure; the last
  // destroy() leaves none behind for other tests.
  SelfLocatorDebugger::destroy();
  SelfLocatorDebugger::create(nullptr);
  SelfLocatorDebugger::destroy();
}
