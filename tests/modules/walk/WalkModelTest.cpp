// The walk records, the one-step pendulum prediction, the stored-form reader and the rings.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "modules/walk/RingBuffer.h"
#include "modules/walk/WalkDataFile.h"
#include "modules/walk/WalkPrediction.h"

namespace
{
  WalkState standingState(double z = -0.23)
  {
    WalkState s;
    s.feet[0].translation = Vector3<>(0., 0.05, z);
    s.feet[1].translation = Vector3<>(0., -0.05, z);
    return s;
  }
}

TEST(WalkPredictionTest, DoubleSupportFallsForwardOverTheFeet)
{
  WalkAction a;
  a.setDoubleSupport(Vector2<>(), 0.1);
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

TEST(WalkPredictionTest, SingleSupportMovesTheSupportFootAndPlacesTheSwingFoot)
{
  WalkAction a;
  a.setStep(0, Vector2<>(0.02, -0.1), Vector2<>(), 0.2, 0.);
  const WalkState r = predictWalkState(a, standingState(), WalkModelParameters(), 0.1);
  EXPECT_NEAR(r.feet[0].translation.x, 0.001157, 1e-6);
  EXPECT_NEAR(r.feet[0].translation.y, 0.05 + 0.011568, 1e-6);
  EXPECT_NEAR(r.comVelocity.x, -0.02399, 1e-5);
  EXPECT_NEAR(r.comVelocity.y, -0.23990, 1e-5);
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
  EXPECT_NEAR(r.feet[1].translation.y, -0.05, 1e-12);
  EXPECT_NEAR(r.feet[0].translation.x, 0.01, 1e-12);
  EXPECT_EQ(r.supportLeg, 1);

  // dt is propagated as at most 100 s.
  WalkAction d;
  d.setDoubleSupport(Vector2<>(), 1.);
  r = predictWalkState(d, s, WalkModelParameters(), 250.);
  EXPECT_DOUBLE_EQ(r.time, 100.);

  // A turn rate of magnitude 10 or more is not applied; 9.99 is.
  for(const double rate : {10., -10., 9.99})
  {
    a.rotationRate = rate;
    r = predictWalkState(a, s, WalkModelParameters(), 0.01);
    EXPECT_NEAR(r.odometry.rotation, std::fabs(rate) < 10. ? rate * 0.01 : 0., 1e-12) << rate;
    EXPECT_NEAR(r.feet[0].rotation.getZAngle(), std::fabs(rate) < 10. ? rate * 0.01 : 0., 1e-9) << rate;
  }
}

TEST(WalkPredictionTest, InvalidInputsReturnTheStateAndNonFiniteResultsAreFlaggedNotFatal)
{
  const WalkState s = standingState();
  for(const int support : {3, -1})
  {
    WalkAction a;
    a.supportLeg = support;
    const WalkState r = predictWalkState(a, s, WalkModelParameters(), 0.1);
    EXPECT_EQ(r.feet[0].translation, s.feet[0].translation);
    EXPECT_EQ(r.supportLeg, 2);
  }
  WalkAction a;
  a.setDoubleSupport(Vector2<>(), 0.1);
  EXPECT_EQ(predictWalkState(a, s, WalkModelParameters(), -0.01).time, s.time);

  bool finite = true;
  predictWalkState(a, s, WalkModelParameters(), std::numeric_limits<double>::quiet_NaN(), &finite);
  EXPECT_FALSE(finite); // the program goes on
  WalkModelParameters zeroDivisor;
  zeroDivisor[WalkModelParameters::divisorY] = 0.;
  finite = true;
  predictWalkState(a, s, zeroDivisor, 0.1, &finite);
  EXPECT_FALSE(finite);
  finite = false;
  predictWalkState(a, s, WalkModelParameters(), 0.1, &finite);
  EXPECT_TRUE(finite);
}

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
  std::memset(record, 0xAB, sizeof(record)); // header words hold garbage and are never read
  auto putD = [&](std::size_t offset, double v) { std::memcpy(record + offset, &v, 8); };
  const std::int32_t support = 1;
  std::memcpy(record, &support, 4);
  const std::size_t left = 8, right = 152; // foot poses inside the state; offsets below are within a pose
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
  const WalkAction act = walkdata::decodeWalkAction(record + a);
  EXPECT_EQ(act.supportLeg, 0);
  EXPECT_EQ(act.duration, 0.18);
  EXPECT_EQ(act.copOffset, Vector2<>(0.01, 0.));
  EXPECT_EQ(act.swingTarget, Vector2<>(0.03, -0.1));
  EXPECT_EQ(act.rotationRate, 0.4);
  EXPECT_FALSE(act.kickStep);
}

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
  EXPECT_EQ(ring[0], 4.); // slots keep their values for reads by position
}

#include "modules/walk/WalkStepPlanning.h"

TEST(WalkStepPlanningTest, StepTimeRoundsToThePeriodUpOnlyFromThreeQuarters)
{
  struct Case
  {
    double duration, expected;
  } cases[] = {{0.245, 0.24}, {0.229, 0.22}, {0.25, 0.24}, {0.2, 0.2}, {0.255, 0.26}};
  for(const Case& c : cases)
    EXPECT_NEAR(WalkStepPlanning::roundStepTime(c.duration, 0.02), c.expected, 1e-12) << c.duration;
}
