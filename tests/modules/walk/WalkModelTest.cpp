// The walk records, the one-step pendulum prediction, the stored-form reader and the rings.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "modules/walk/RingBuffer.h"
#include "modules/walk/WalkDataFile.h"
#include "modules/walk/WalkPrediction.h"
#include "support/OutputCapture.h"

namespace
{
  // Feet 5 cm either side of the torso origin; support leg, velocity, odometry and time keep their
  // defaults, so a prediction from here starts at rest at time 0.
  WalkState standingState(double z = -0.23)
  {
    WalkState s;
    s.feet[0].translation = Vector3<>(0., 0.05, z);
    s.feet[1].translation = Vector3<>(0., -0.05, z);
    return s;
  }
}

// The expected numbers follow from exponential growth at 6.677642 per second, the rate printed in
// the nan messages further down. After 0.1 s, cosh(0.6678) - 1 is 0.23136, so the default 0.005 m
// offset in x grows by 0.001157 m. The torso moves back by that much and the feet, given relative
// to it, move forward.
TEST(WalkPredictionTest, DoubleSupportFallsForwardOverTheFeet)
{
  WalkAction a;
  a.setDoubleSupport(Vector2<>(), 0.1);
  // Set after setDoubleSupport(), which zeroes the rotation rate; set before it, the turn would be
  // gone and the zero odometry rotation below would prove nothing.
  a.swingTarget = Vector2<>(0.3, 0.3); // ignored in double support
  a.rotationRate = 1.;
  WalkState s = standingState();
  s.time = 5.;
  const WalkState r = predictWalkState(a, s, WalkModelParameters(), 0.1);
  EXPECT_NEAR(r.comVelocity.x, -0.02399, 1e-5);
  EXPECT_NEAR(r.comVelocity.y, 0., 1e-12);
  EXPECT_NEAR(r.feet[0].translation.x, 0.001157, 1e-6);
  EXPECT_NEAR(r.feet[1].translation.x, 0.001157, 1e-6);
  EXPECT_NEAR(r.feet[0].translation.y, 0.05, 1e-12);
  EXPECT_NEAR(r.odometry.translation.x, -0.001157, 1e-6);
  EXPECT_NEAR(r.time, 5.1, 1e-12);
  EXPECT_EQ(r.odometry.rotation, 0.);
  EXPECT_EQ(r.supportLeg, 2);
}

// Sideways the torso starts 0.05 m from the left foot it stands on, so the gap grows by 0.05 *
// 0.23136 = 0.011568 m. That is ten times the forward shift, and the lateral speed is ten times
// the forward one as well.
TEST(WalkPredictionTest, SingleSupportMovesTheSupportFootAndPlacesTheSwingFoot)
{
  WalkAction a;
  a.setStep(0, Vector2<>(0.02, -0.1), Vector2<>(), 0.2, 0.);
  const WalkState r = predictWalkState(a, standingState(), WalkModelParameters(), 0.1);
  EXPECT_NEAR(r.feet[0].translation.x, 0.001157, 1e-6);
  EXPECT_NEAR(r.feet[0].translation.y, 0.05 + 0.011568, 1e-6);
  EXPECT_NEAR(r.comVelocity.x, -0.02399, 1e-5);
  EXPECT_NEAR(r.comVelocity.y, -0.23990, 1e-5);
  // The swing foot is at its target after 0.1 s of a 0.2 s step: it is placed there at once, not
  // interpolated over the duration.
  EXPECT_NEAR(r.feet[1].translation.x, 0.02, 1e-12);
  EXPECT_NEAR(r.feet[1].translation.y, -0.1, 1e-12);
  EXPECT_NEAR(r.feet[1].translation.z, -0.23, 1e-12);
  EXPECT_EQ(r.supportLeg, 0);
}

TEST(WalkPredictionTest, TimeAndTurnEdges)
{
  const WalkState s = standingState();
  WalkAction a;
  a.setStep(1, Vector2<>(0.01, 0.06), Vector2<>(), 0.2, 0.);

  // dt 0: only the swing foot jumps and the support mode changes.
  WalkState r = predictWalkState(a, s, WalkModelParameters(), 0.);
  // Foot 1 carries the robot here and stays put because no time passes and the pivot scales are at
  // 1; a scaled pivot moves the support foot even at dt 0, as the table test shows.
  EXPECT_NEAR(r.feet[1].translation.y, -0.05, 1e-12);
  EXPECT_NEAR(r.feet[0].translation.x, 0.01, 1e-12);
  EXPECT_EQ(r.supportLeg, 1);

  // dt is propagated as at most 100 s.
  WalkAction d;
  // Starting from time 0, the clock shows the limited dt directly. At 6.677642 per second, cosh
  // after 100 s is about 5e289 and still fits a double, while after 250 s it would overflow to
  // infinity.
  d.setDoubleSupport(Vector2<>(), 1.);
  r = predictWalkState(d, s, WalkModelParameters(), 250.);
  EXPECT_DOUBLE_EQ(r.time, 100.);

  // A turn rate of magnitude 10 or more is not applied; 9.99 is.
  for(const double rate : {10., -10., 9.99})
  {
    // The limit is exclusive and holds for both signs. At 9.99 the turn over 0.01 s is 0.0999 rad,
    // seen in the odometry and in foot 0, the swing foot; at 10 and -10 both stay at 0, so the
    // rate is dropped rather than clamped.
    a.rotationRate = rate;
    r = predictWalkState(a, s, WalkModelParameters(), 0.01);
    EXPECT_NEAR(r.odometry.rotation, std::fabs(rate) < 10. ? rate * 0.01 : 0., 1e-12) << rate;
    EXPECT_NEAR(r.feet[0].rotation.getZAngle(), std::fabs(rate) < 10. ? rate * 0.01 : 0., 1e-9) << rate;
  }
}

// Two kinds of bad input are kept apart: a support leg outside 0 to 2 or a negative dt gives the
// state back, while a NaN is computed through, printed and left in the result.
TEST(WalkPredictionTest, InvalidInputsReturnTheStateAndNonNumbersAreReportedNotFatal)
{
  const WalkState s = standingState();
  for(const int support : {3, -1})
  {
    WalkAction a;
    a.supportLeg = support;
    const WalkState r = predictWalkState(a, s, WalkModelParameters(), 0.1);
    EXPECT_EQ(r.feet[0].translation, s.feet[0].translation);
    // The 2 comes from the untouched start state, so the invalid leg of the action has not been
    // copied into the result.
    EXPECT_EQ(r.supportLeg, 2);
  }
  WalkAction a;
  a.setDoubleSupport(Vector2<>(), 0.1);
  // The start time is 0, so a backward step that was carried out would show as -0.01.
  EXPECT_EQ(predictWalkState(a, s, WalkModelParameters(), -0.01).time, s.time);

  // Non-numbers are reported and carried on; the program goes on.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  WalkModelParameters zeroDivisorX, zeroDivisorY;
  zeroDivisorX[WalkModelParameters::divisorX] = 0.;
  zeroDivisorY[WalkModelParameters::divisorY] = 0.;
  struct Case
  {
    // The reference may bind to the temporaries in the table because brace initialisation of an
    // aggregate extends their lifetime to that of cases. Giving Case a constructor would end this
    // and leave the references dangling.
    const WalkModelParameters& parameters;
    double dt;
    const char* output;
  };
  // The last number of each message is dt, so it reads nan in the first case and 0.100000 in the
  // second. A NaN dt does not take the early return that -0.01 takes above.
  const Case cases[] = {
      {WalkModelParameters(), nan,
       "model opt -0.005000  nan  0.000000  nan \n"
       "nan in model  -0.005000 0.000000 0.000000 0.000000  6.677642 6.677642 nan\n"},
      {zeroDivisorX, 0.1,
       "model opt nan  nan  0.000000  nan \n"
       "nan in model  nan 0.000000 0.000000 0.000000  6.677642 6.677642 0.100000\n"},
      {zeroDivisorY, 0.1, ""}, // only the lateral axis: no message
      {WalkModelParameters(), 0.1, ""},
  };
  for(const Case& c : cases)
  {
    testsupport::OutputCapture capture;
    const WalkState r = predictWalkState(a, s, c.parameters, c.dt);
    EXPECT_EQ(capture.finish(), c.output) << "dt " << c.dt;
    // Ties the message to the x axis: x velocity is NaN exactly when something was printed. With
    // divisorY at zero the x velocity must therefore still be a number.
    EXPECT_EQ(std::isnan(r.comVelocity.x), *c.output != '\0');
  }
}

// Expected values are given to nine decimals and compared to 1e-6, so a change in the formula
// shows even where the coarser tests above still pass.
TEST(WalkPredictionTest, TableOfPredictionsToAMillionth)
{
  WalkModelParameters tuned;
  // Filled by position, so the order must match the parameter indices. The first ten values differ
  // from the defaults; the last two stay at 1.
  const double tunedValues[WalkModelParameters::count] = {0.01, 0.002, 0.02, -0.03, 0.1, 0.002,
                                                          1.1,  0.9,   1.05, 1.2,   1.,  1.};
  for(int i = 0; i < WalkModelParameters::count; ++i)
    tuned[i] = tunedValues[i];
  WalkModelParameters pivotScaled;
  pivotScaled[WalkModelParameters::pivotScaleX] = 1.25;

  auto state = [](Vector3<> left, Vector3<> right, Vector2<> v = Vector2<>(), Pose2D odometry = Pose2D(),
                  double time = 0.) {
    WalkState s;
    s.feet[0].translation = left;
    s.feet[1].translation = right;
    s.comVelocity = v;
    s.odometry = odometry;
    s.time = time;
    return s;
  };
  auto step = [](int support, Vector2<> target, Vector2<> cop, double rate) {
    WalkAction a;
    a.setStep(support, target, cop, 0.2, rate);
    return a;
  };
  auto doubleSupport = [](Vector2<> cop) {
    WalkAction a;
    a.setDoubleSupport(cop, 0.1);
    return a;
  };
  const WalkState stand = state(Vector3<>(0., 0.05, -0.23), Vector3<>(0., -0.05, -0.23));

  // Without a turn, support foot plus odometry translation stays constant, which helps when
  // checking or adding rows: for left support, 0.061568 - 0.011568 = 0.05, the foot's start. In
  // the turning row the swing foot takes the support foot's height (-0.22 becomes -0.23), and the
  // feet yaw by opposite 0.025 rad. There the torso's shift enters the odometry turned by 0.2125,
  // the start heading of 0.2 plus half the 0.025 turn.
  struct Case
  {
    const char* name;
    WalkAction action;
    WalkState state;
    WalkModelParameters parameters;
    double dt;
    Vector3<> left, right;
    Vector2<> velocity;
    Pose2D odometry;
    double time, leftYaw, rightYaw;
  } cases[] = {
    {"double support", doubleSupport(Vector2<>()), stand, WalkModelParameters(), 0.1,
     Vector3<>(0.001156817, 0.05, -0.23), Vector3<>(0.001156817, -0.05, -0.23), Vector2<>(-0.023989749, 0.),
     Pose2D(0., -0.001156817, 0.), 0.1, 0., 0.},
    {"left support", step(0, Vector2<>(0.02, -0.1), Vector2<>(), 0.), stand, WalkModelParameters(), 0.1,
     Vector3<>(0.001156817, 0.061568173, -0.23), Vector3<>(0.02, -0.1, -0.23), Vector2<>(-0.023989749, -0.239897495),
     Pose2D(0., -0.001156817, -0.011568173), 0.1, 0., 0.},
    {"right support, moving and turning", step(1, Vector2<>(0.03, 0.07), Vector2<>(0.01, -0.005), 0.5),
     state(Vector3<>(0.01, 0.06, -0.22), Vector3<>(-0.01, -0.04, -0.23), Vector2<>(0.1, -0.05), Pose2D(0.2, 1., -0.5),
           3.),
     WalkModelParameters(), 0.05, Vector3<>(0.03, 0.07, -0.23), Vector3<>(-0.015807015, -0.039602159, -0.23),
     Vector2<>(0.095475024, 0.047019188), Pose2D(0.225, 1.004707065, -0.498999845), 3.05, 0.025, -0.025},
    {"double support, every parameter off its default", doubleSupport(Vector2<>(0.005, 0.01)),
     state(Vector3<>(0.02, 0.05, -0.23), Vector3<>(0., -0.06, -0.22), Vector2<>(0.15, 0.1)), tuned, 0.08,
     Vector3<>(0.001121485, 0.042403503, -0.23), Vector3<>(-0.018878515, -0.067596497, -0.22),
     Vector2<>(0.158009647, 0.104959700), Pose2D(0., 0.018878515, 0.007596497), 0.08, 0., 0.},
    {"dt 0 with a scaled pivot still moves the support foot", step(0, Vector2<>(0.02, -0.1), Vector2<>(0.01, 0.), 0.),
     state(Vector3<>(0.02, 0.05, -0.23), Vector3<>(0., -0.05, -0.23)), pivotScaled, 0., Vector3<>(0.014, 0.05, -0.23),
     Vector3<>(0.02, -0.1, -0.23), Vector2<>(), Pose2D(0., 0.006, 0.), 0., 0., 0.},
  };
  for(const Case& c : cases)
  {
    const WalkState r = predictWalkState(c.action, c.state, c.parameters, c.dt);
    for(int axis = 0; axis < 3; ++axis)
    {
      EXPECT_NEAR(r.feet[0].translation[axis], c.left[axis], 1e-6) << c.name << " left " << axis;
      EXPECT_NEAR(r.feet[1].translation[axis], c.right[axis], 1e-6) << c.name << " right " << axis;
    }
    EXPECT_NEAR(r.comVelocity.x, c.velocity.x, 1e-6) << c.name;
    EXPECT_NEAR(r.comVelocity.y, c.velocity.y, 1e-6) << c.name;
    EXPECT_NEAR(r.odometry.rotation, c.odometry.rotation, 1e-6) << c.name;
    EXPECT_NEAR(r.odometry.translation.x, c.odometry.translation.x, 1e-6) << c.name;
    EXPECT_NEAR(r.odometry.translation.y, c.odometry.translation.y, 1e-6) << c.name;
    EXPECT_NEAR(r.time, c.time, 1e-9) << c.name;
    EXPECT_NEAR(r.feet[0].rotation.getZAngle(), c.leftYaw, 1e-9) << c.name;
    EXPECT_NEAR(r.feet[1].rotation.getZAngle(), c.rightYaw, 1e-9) << c.name;
    // The support leg is taken from the action; all the start states in the table hold the default
    // 2.
    EXPECT_EQ(r.supportLeg, c.action.supportLeg) << c.name;
  }
}

// The setters do not reset the whole action: setDoubleSupport() clears the turn rate but leaves
// swingTarget and spare from the step before, so a reused action still carries them.
TEST(WalkRecordsTest, DefaultsAndActionSetters)
{
  const WalkState s;
  EXPECT_EQ(s.supportLeg, 2);
  EXPECT_EQ(s.feet[0].translation, Vector3<>());
  WalkAction a;
  EXPECT_EQ(a.supportLeg, 0);
  a.setStep(1, Vector2<>(0.1, 0.2), Vector2<>(0.01, 0.), 0.2, 0.3);
  a.spare = Vector2<>(1., 1.);
  a.setDoubleSupport(Vector2<>(0.02, 0.), 0.1);
  EXPECT_EQ(a.supportLeg, 2);
  EXPECT_EQ(a.rotationRate, 0.);
  EXPECT_EQ(a.swingTarget, Vector2<>(0.1, 0.2)); // kept
  EXPECT_EQ(a.spare, Vector2<>(1., 1.));
  const WalkModelParameters p;
  EXPECT_EQ(p[WalkModelParameters::comOffsetX], -0.005);
  EXPECT_EQ(p[WalkModelParameters::divisorY], 1.);
}

TEST(WalkDataFileTest, RecordsAreReadFieldByFieldAtTheirOffsets)
{
  unsigned char record[walkdata::recordSize];
  // The filler makes a read from a wrong offset visible, since zeros could pass for a valid value.
  // The right foot's rotation and the action's spare keep it and are not compared.
  std::memset(record, 0xAB, sizeof(record)); // header words hold garbage and are never read
  auto putD = [&](std::size_t offset, double v) { std::memcpy(record + offset, &v, 8); };
  const std::int32_t support = 1;
  std::memcpy(record, &support, 4);
  const std::size_t left = 8, right = 152; // foot poses inside the state; offsets below are within a pose
  // Columns lie 32 bytes apart but hold only three doubles, so 8 bytes between them (48 to 55, for
  // instance) belong to no value.
  putD(left + 24, 1.); putD(left + 32, 0.); putD(left + 40, 0.); // rotation column 0
  putD(left + 56, 0.); putD(left + 64, 1.); putD(left + 72, 0.);
  putD(left + 88, 0.); putD(left + 96, 0.); putD(left + 104, 1.);
  putD(left + 120, 0.01); putD(left + 128, 0.05); putD(left + 136, -0.23);
  putD(right + 120, 0.02);
  putD(304, 0.1); putD(312, -0.2);               // comVelocity
  putD(328, 0.3); putD(344, 1.5); putD(352, 2.5); // odometry
  putD(360, 12.5);                               // time
  const std::size_t a = walkdata::recordActionOffset;
  const std::int32_t actionSupport = 0;
  std::memcpy(record + a, &actionSupport, 4);
  putD(a + 8, 0.18); putD(a + 24, 0.01); putD(a + 32, 0.); putD(a + 48, 0.03); putD(a + 56, -0.1); putD(a + 88, 0.4);
  // Needs an explicit zero, because the filler byte here is not zero and the flag is expected to
  // be false.
  record[a + 96] = 0;

  const WalkState s = walkdata::decodeWalkState(record);
  EXPECT_EQ(s.supportLeg, 1);
  EXPECT_EQ(s.feet[0].translation, Vector3<>(0.01, 0.05, -0.23));
  EXPECT_EQ(s.feet[0].rotation.c[1], Vector3<>(0., 1., 0.));
  EXPECT_EQ(s.feet[1].translation.x, 0.02);
  EXPECT_EQ(s.comVelocity, Vector2<>(0.1, -0.2));
  EXPECT_EQ(s.odometry.rotation, 0.3);
  EXPECT_EQ(s.odometry.translation, Vector2<>(1.5, 2.5));
  EXPECT_EQ(s.time, 12.5);
  // Action offsets count from the start of the action, so the decoder gets the record advanced by
  // recordActionOffset, not the record itself.
  const WalkAction act = walkdata::decodeWalkAction(record + a);
  EXPECT_EQ(act.supportLeg, 0);
  EXPECT_EQ(act.duration, 0.18);
  EXPECT_EQ(act.copOffset, Vector2<>(0.01, 0.));
  EXPECT_EQ(act.swingTarget, Vector2<>(0.03, -0.1));
  EXPECT_EQ(act.rotationRate, 0.4);
  EXPECT_FALSE(act.kickStep);
}

// Four values go into three slots: the 4 replaces the 1, leaving 4, 3, 2 from newest to oldest and
// a sum of 9. An empty ring averages to 0 instead of dividing by its zero count.
TEST(RingBufferTest, NewestFirstSlotsByPositionAndRunningSum)
{
  RingBufferWithSum<double, 3> ring;
  EXPECT_EQ(ring.getAverage(), 0.);
  EXPECT_EQ(ring[2], 0.); // never written
  for(const double v : {1., 2., 3., 4.})
    ring.add(v);
  EXPECT_EQ(ring[0], 4.);
  EXPECT_EQ(ring[2], 2.);
  EXPECT_EQ(ring.getNumberOfEntries(), 3);
  EXPECT_DOUBLE_EQ(ring.getSum(), 9.);
  ring.clear();
  EXPECT_EQ(ring.getAverage(), 0.);
  // clear() resets the count and the sum only, so an index must be checked against
  // getNumberOfEntries() when old values would matter.
  EXPECT_EQ(ring[0], 4.); // slots keep their values for reads by position
}

#include "modules/walk/WalkStepPlanning.h"

// With a 0.02 s period, 0.245 is 12.25 periods and 0.25 is 12.5, and both go down to 12, or 0.24;
// 0.255 is 12.75 and goes up to 13, or 0.26. Ordinary rounding would already take 12.5 up.
TEST(WalkStepPlanningTest, StepTimeRoundsToThePeriodUpOnlyFromThreeQuarters)
{
  struct Case
  {
    double duration, expected;
  } cases[] = {{0.245, 0.24}, {0.229, 0.22}, {0.25, 0.24}, {0.2, 0.2}, {0.255, 0.26}};
  for(const Case& c : cases)
    EXPECT_NEAR(WalkStepPlanning::roundStepTime(c.duration, 0.02), c.expected, 1e-12) << c.duration;
}
