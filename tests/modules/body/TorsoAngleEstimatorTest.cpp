#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using testsupport::ModuleHarness;

namespace
{
class TorsoAngleEstimatorTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(
      testsupport::mainProcessConfig({"TorsoAngleEstimator TorsoAngles", "TorsoAngleEstimator UprightVec"}));
    harness->set<FrameInfo>().time = 0.;
    harness->set<SensorData>().acc = Vector3<>(0., 0., 9.81);
    ASSERT_TRUE(harness->init());
  }

  SensorData& sensors() { return harness->fed<SensorData>(); }

  const TorsoAngles& run(int cycles = 1)
  {
    harness->runCycles(cycles);
    return *harness->get<TorsoAngles>();
  }

  // Accelerometer of a resting torso tilted by roll or by pitch: gravity's
  // reaction in torso axes.
  static Vector3<> restingAcc(double roll, double pitch)
  {
    return RotationMatrix::fromRollPitchYaw(roll, pitch, 0.).transpose() * Vector3<>(0, 0, 9.81);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(TorsoAngleEstimatorTest, LevelTorsoStaysLevel)
{
  const TorsoAngles& angles = run();
  EXPECT_EQ(angles.angleX, 0.);
  EXPECT_EQ(angles.angleY, 0.);
  EXPECT_TRUE(angles.calibrated);
  const UprightVec& upright = *harness->get<UprightVec>();
  EXPECT_EQ(upright.vec, Vector3<>(0, 0, 1));
  EXPECT_EQ(run(50).angleX, 0.); // no bias is learned from a level reading
}

TEST_F(TorsoAngleEstimatorTest, ConvergesTowardsTheAccelerometerTilt)
{
  struct Case
  {
    double roll, pitch;
  };
  for(const Case& c : {Case{0.1, 0.}, Case{0., -0.2}})
  {
    SetUp();
    sensors().acc = restingAcc(c.roll, c.pitch);
    const TorsoAngles& first = run();
    // Each cycle closes 3.5 % of the gap to the accelerometer angle.
    EXPECT_NEAR(first.angleX, 0.035 * c.roll, 1e-12);
    EXPECT_NEAR(first.angleY, 0.035 * c.pitch, 1e-12);

    const TorsoAngles& settled = run(400);
    EXPECT_NEAR(settled.angleX, c.roll, 2e-3);
    EXPECT_NEAR(settled.angleY, c.pitch, 2e-3);
    const Vector3<>& up = harness->get<UprightVec>()->vec;
    EXPECT_NEAR(up.x, std::sin(settled.angleY) * std::cos(settled.angleX), 1e-12);
    EXPECT_NEAR(up.y, -std::sin(settled.angleX), 1e-12);
    EXPECT_NEAR(up.z, std::cos(settled.angleX) * std::cos(settled.angleY), 1e-12);
  }
}

TEST_F(TorsoAngleEstimatorTest, LargeGapsMoveTheBiasByALimitedStep)
{
  // Cycle 1: prediction 0, accelerometer roll 0.5 -> roll 0.0175 and a bias
  // step limited to 0.00001 * 0.2. Cycle 2 predicts with that bias.
  sensors().acc = restingAcc(0.5, 0.);
  const double roll1 = run().angleX;
  EXPECT_NEAR(roll1, 0.035 * 0.5, 1e-15);
  const double bias = 0.000002;
  const double expected2 = 0.965 * (roll1 + bias * 0.02) + 0.035 * 0.5;
  EXPECT_NEAR(run().angleX, expected2, 1e-13);
}

TEST_F(TorsoAngleEstimatorTest, ImplausibleAccelerationsCountAsZero)
{
  struct Case
  {
    double y;
    bool counts;
  };
  for(const Case& c : {Case{10000., false}, Case{-10000., false}, Case{9999., true},
                       Case{std::numeric_limits<double>::quiet_NaN(), false}})
  {
    SetUp();
    sensors().acc = Vector3<>(0, c.y, 9.81);
    const double roll = run().angleX;
    if(c.counts)
      EXPECT_NE(roll, 0.) << c.y;
    else
      EXPECT_EQ(roll, 0.) << c.y;
  }
}

TEST_F(TorsoAngleEstimatorTest, WithoutAccelerometerTheGyroIsIntegratedAndDecays)
{
  sensors().acc = Vector3<>();
  sensors().gyro = Vector3<>(0.5, -0.25, 3.0); // z is not used without a side reading
  EXPECT_NEAR(run().angleX, 0.965 * 0.5 * 0.02, 1e-15);
  EXPECT_NEAR(harness->get<TorsoAngles>()->angleY, 0.965 * -0.25 * 0.02, 1e-15);
}

TEST_F(TorsoAngleEstimatorTest, ARollFromASideOntoTheBackIsFollowedByTheGyro)
{
  // Upright, a turn about the vertical leaves the tilt alone.
  sensors().gyro = Vector3<>(0., 0., 3.);
  const TorsoAngles& upright = run(50);
  EXPECT_EQ(upright.angleX, 0.);
  EXPECT_EQ(upright.angleY, 0.);

  // Lying on the left side, turned 0.2 rad towards the front, then rolling
  // about the body's long axis onto the back in 0.5 s: gravity turns from the
  // body's y axis to its x axis.
  SetUp();
  const Vector3<> onSide = restingAcc(pi_2, 0.);
  const auto turned = [&](double angle) {
    return RotationMatrix::fromRollPitchYaw(0., 0., angle).transpose() * onSide;
  };
  const double start = -0.2;
  sensors().acc = turned(start);
  const TorsoAngles& lying = run(400);
  EXPECT_NEAR(lying.angleX, pi_2, 1e-3);
  // From the forward and up readings alone the pitch would be a quarter turn:
  // fallen forwards.
  EXPECT_NEAR(lying.angleY, 0.2, 0.01);

  const int cycles = 25;
  const double rate = (pi_2 - start) / (cycles * 0.02);
  sensors().gyro = Vector3<>(0., 0., rate);
  for(int i = 1; i <= cycles; ++i)
  {
    sensors().acc = turned(start + rate * 0.02 * i);
    run();
  }
  // The fall detection reads a pitch beyond -1.2 rad as fallen backwards; the
  // accelerometer alone would take about 0.9 s after the roll to get there.
  sensors().gyro = Vector3<>();
  sensors().acc = turned(pi_2);
  EXPECT_LT(run(25).angleY, -1.2);
}

TEST_F(TorsoAngleEstimatorTest, AnglesStayWithinAQuarterTurn)
{
  sensors().gyro = Vector3<>(1000., -1000., 0.);
  const TorsoAngles& angles = run(3);
  EXPECT_EQ(angles.angleX, pi_2);
  EXPECT_EQ(angles.angleY, -pi_2);

  SetUp();
  sensors().gyro = Vector3<>(std::numeric_limits<double>::quiet_NaN(), 0., 0.);
  EXPECT_EQ(run().angleX, -pi_2);
}
