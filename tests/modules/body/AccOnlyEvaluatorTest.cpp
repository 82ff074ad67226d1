// AccEvaluator: body state from the accelerometer and the gyroscope alone.

#include "framework/Module.h"
#include "modules/body/AccEvaluator.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
struct AccInput
{
  int timeMs = 10000;
  Vector3<> acc = Vector3<>(0., 0., 9.81); // robot axes
  Vector3<> gyro;
  bool actionActive = false;
  int action = 0;
  Pose2D walkOdometry;
};

AccInput& accInput()
{
  static AccInput input;
  return input;
}

// The reading of a torso leaning forward by `angle` (rad) at rest.
Vector3<> leaningForward(double angle)
{
  return Vector3<>(-9.81 * std::sin(angle), 0., 9.81 * std::cos(angle));
}
} // namespace

MODULE(AccTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(SensorData)
  PROVIDES(SpecialActionsOutput)
  PROVIDES(WalkingEngineOutput)
END_MODULE

class AccTestInputs : public AccTestInputsBase
{
public:
  void update(FrameInfo& frameInfo) override { frameInfo.timeMs = accInput().timeMs; }
  void update(SensorData& sensorData) override
  {
    sensorData.acc = accInput().acc;
    sensorData.gyro = accInput().gyro;
  }
  void update(SpecialActionsOutput& output) override
  {
    output.active = accInput().actionActive;
    output.executedSpecialAction = accInput().action;
  }
  void update(WalkingEngineOutput& output) override { output.accumulatedOdometry = accInput().walkOdometry; }
};

MAKE_MODULE(AccTestInputs)

namespace
{
class AccOnlyEvaluatorTest : public ::testing::Test
{
protected:
  void SetUp() override { start(true); }

  void start(bool withMotionOutputs)
  {
    accInput() = AccInput();
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(
      std::string("[main]\nAccTestInputs FrameInfo\nAccTestInputs SensorData\n") +
      (withMotionOutputs ? "AccTestInputs SpecialActionsOutput\nAccTestInputs WalkingEngineOutput\n" : "") +
      "AccEvaluator FallState\nAccEvaluator UprightVec\nAccEvaluator Odometry\nAccEvaluator TorsoPose\n");
    ASSERT_TRUE(harness->init());
  }

  // One cycle at the current time, then 20 ms later; the orientation code.
  int run(int cycles = 1)
  {
    for(int i = 0; i < cycles; ++i)
    {
      harness->runCycles(1);
      accInput().timeMs += 20;
    }
    const FallState& state = *harness->get<FallState>();
    EXPECT_EQ(state.fallen, state.orientation != FallOrientation::upright);
    return static_cast<int>(state.orientation);
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(AccOnlyEvaluatorTest, AtRestTheFilterConvergesToGravity)
{
  harness->enableLog(true);
  const std::string output = ModuleHarness::captureOutput([&] { EXPECT_EQ(run(14), 0); });
  EXPECT_NE(output.find("[AccEvaluator] orientation = 0\n"), std::string::npos) << output;

  const Vector3<>& up = harness->get<UprightVec>()->vec;
  EXPECT_NEAR(up.z, 9.81 * (1. - std::pow(0.95, 14)), 1e-9); // not normalised
  run(300);
  EXPECT_NEAR(up.z, 9.81, 1e-5);
  EXPECT_EQ(up.x, 0.);
  const TorsoPose& torso = *harness->get<TorsoPose>();
  EXPECT_EQ(torso.translation, Vector3<>(0., 0., 0.35));
  EXPECT_EQ(torso.rotation, RotationMatrix());
  EXPECT_FALSE(torso.valid); // not written
}

TEST_F(AccOnlyEvaluatorTest, LeaningForwardIsAForwardFallOnceTheFilterHasCaughtUp)
{
  accInput().acc = leaningForward(1.3);
  harness->enableLog(true);
  std::string output;
  output = ModuleHarness::captureOutput([&] { EXPECT_EQ(run(18), 0); }); // |f| still below 6 m/s^2
  EXPECT_EQ(output.find("orientation = 4"), std::string::npos);
  output = ModuleHarness::captureOutput([&] { EXPECT_EQ(run(), 4); });
  EXPECT_NE(output.find("\n[AccEvaluator] orientation = 4\n"), std::string::npos) << output;
  EXPECT_EQ(harness->get<TorsoPose>()->translation.z, 0.05);
  // The torso's x axis leans into the fall: Ry(-a) turns it opposite to Ry(angleY).
  const RotationMatrix& rotation = harness->get<TorsoPose>()->rotation;
  EXPECT_NEAR(rotation.getYAngle(), -1.3, 1e-9);
}

TEST_F(AccOnlyEvaluatorTest, AFallCodeIsHeldForThreeSeconds)
{
  accInput().acc = leaningForward(1.3);
  ASSERT_EQ(run(19), 4);
  const int fallStart = accInput().timeMs - 20;
  accInput().timeMs = fallStart + 1000;
  accInput().acc = Vector3<>(0., 0., 9.81); // upright again 1 s later
  while(accInput().timeMs <= fallStart + 3000)
    ASSERT_EQ(run(), 4) << accInput().timeMs - fallStart;
  EXPECT_EQ(run(), 0); // 3020 ms after the fall began
}

TEST_F(AccOnlyEvaluatorTest, ClassificationOfRollAndPitch)
{
  struct Case
  {
    double roll, pitch; // rad, pitch > 0 leaning backwards
    int code;
  };
  const Case cases[] = {
    {0.9, 0.9, 1},  {0.9, -0.9, 3}, {-0.9, 0.9, 1}, // equal magnitudes: never sideways
    {1.0, 0.5, 5},  {-1.3, 0.5, 6}, {1.3, 1.25, 2}, // the pitch rules run last
    {0., 1.3, 2},   {0., -1.0, 3},  {0.5, 0.79, 0},
  };
  for(const Case& c : cases)
  {
    SetUp();
    // A stand-up action bypasses the filter: the classification sees the reading at once.
    accInput().actionActive = true;
    accInput().action = 2;
    const double fz = 4.;
    accInput().acc = Vector3<>(std::tan(c.pitch) * fz, std::tan(c.roll) * fz, fz);
    EXPECT_EQ(run(), c.code) << c.roll << " " << c.pitch;
  }
}

TEST_F(AccOnlyEvaluatorTest, TheStandActionDoesNotBypassTheFilter)
{
  accInput().actionActive = true;
  accInput().action = 0;
  accInput().acc = leaningForward(1.3);
  EXPECT_EQ(run(), 0);
  EXPECT_NEAR(harness->get<UprightVec>()->vec.z, 0.05 * 9.81 * std::cos(1.3), 1e-12);
}

TEST_F(AccOnlyEvaluatorTest, NoGravityIsUpright)
{
  accInput().acc = leaningForward(1.3);
  ASSERT_EQ(run(25), 4);
  accInput().actionActive = true; // bypass: the reading drops at once
  accInput().action = 5;
  accInput().acc = Vector3<>(0., 0., 1.);
  EXPECT_EQ(run(), 0);
}

TEST_F(AccOnlyEvaluatorTest, OdometryIntegratesTheYawRateAndCopiesTheWalk)
{
  accInput().gyro = Vector3<>(0., 0., 0.5);
  accInput().walkOdometry = Pose2D(0.3, 1.5, -0.25);
  run(); // the first cycle counts as one nominal cycle
  const Odometry& odometry = *harness->get<Odometry>();
  EXPECT_NEAR(odometry.pose.rotation, 0.01, 1e-12);
  EXPECT_EQ(odometry.pose.translation.x, 1.5);
  EXPECT_EQ(odometry.pose.translation.y, -0.25);
  accInput().timeMs += 30; // 50 ms after the previous cycle
  run();
  EXPECT_NEAR(odometry.pose.rotation, 0.01 + 0.025, 1e-12);
  accInput().timeMs += 230; // 250 ms: a gap counts as one nominal cycle
  run();
  EXPECT_NEAR(odometry.pose.rotation, 0.035 + 0.01, 1e-12);
  accInput().timeMs -= 1000; // time running backwards is no huge step either
  run();
  EXPECT_NEAR(odometry.pose.rotation, 0.045 + 0.01, 1e-12);
}

TEST_F(AccOnlyEvaluatorTest, WithoutMotionOutputsTheTranslationStaysWhereItIs)
{
  start(false);
  accInput().gyro = Vector3<>(0., 0., -1.);
  run(3);
  const Odometry& odometry = *harness->get<Odometry>();
  EXPECT_NEAR(odometry.pose.rotation, -0.06, 1e-12);
  EXPECT_EQ(odometry.pose.translation, Vector2<>());
}
