#include "modules/body/representations/FallState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Leg angles (rad) of the crouch, joints 10 to 21.
const float crouch[12] = {-0.00440383f, -0.00831337f, -0.85f, 2.17113f, -1.20265f, -0.00354111f,
                          -0.00440383f, 0.00174092f,  -0.85f, 2.17649f, -1.20632f, -0.00542875f};

class FallDetectorTest : public ::testing::Test
{
protected:
  void SetUp() override { start(false); }

  void start(bool withCalibration)
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig({"FallDetector FallState"}));
    harness->set<FrameInfo>().timeMs = 5000; // long after the start: upright needs no wait
    harness->set<JointData>();
    harness->set<TorsoAngles>().calibrated = true;
    TorsoPose& pose = harness->set<TorsoPose>();
    pose.translation = Vector3<>(0., 0., 0.35);
    pose.valid = true;
    if(withCalibration)
    {
      harness->set<JointCalibration>().loaded = true;
      setCalibrationFactor(1.f);
    }
    ASSERT_TRUE(harness->init());
  }

  int& timeMs() { return harness->fed<FrameInfo>().timeMs; }
  TorsoAngles& angles() { return harness->fed<TorsoAngles>(); }
  TorsoPose& torsoPose() { return harness->fed<TorsoPose>(); }
  JointValues& joints() { return harness->fed<JointData>().joints; }

  void setCalibrationFactor(float factor)
  {
    for(JointCalibration::Joint& joint : harness->fed<JointCalibration>().joints)
      joint.factor = factor;
  }

  // One cycle, 20 ms after the previous one.
  int run()
  {
    harness->fed<FrameInfo>().time = timeMs() / 1000.;
    harness->runCycles(1);
    timeMs() += 20;
    const FallState& state = *harness->get<FallState>();
    EXPECT_EQ(state.fallen, static_cast<int>(state.orientation) >= 1 && static_cast<int>(state.orientation) <= 6);
    return static_cast<int>(state.orientation);
  }

  void setCrouch()
  {
    for(int i = 0; i < 12; ++i)
      joints()[10 + i].angle = crouch[i];
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(FallDetectorTest, TiltClassification)
{
  struct Case
  {
    double angleX, angleY;
    int code;
  };
  const Case cases[] = {
    {0., 0.9, 3},   {0., 1.3, 4},   {0., -0.9, 1},  {0., -1.3, 2},
    {0.9, 0.5, 5},  {1.3, 0.5, 6},  {-1.3, 0.5, 6}, {-1.3, 1.25, 4}, // pitch rules run last
    {0.9, 0.9, 3},                                                    // |x| not above |y|
    {0., 0.8, 0},   {0., -0.8, 0},  {0.8, 0., 0},                     // 0.8 as a double is below 0.8f
    {0., 1.2, 3},   {1.2, 0., 5},                                     // and 1.2 below 1.2f
  };
  for(const Case& c : cases)
  {
    SetUp();
    angles().angleX = c.angleX;
    angles().angleY = c.angleY;
    EXPECT_EQ(run(), c.code) << c.angleX << " " << c.angleY;
  }
}

TEST_F(FallDetectorTest, UprightNeedsOneSecondAfterLeavingIt)
{
  timeMs() = 500;
  torsoPose().translation = Vector3<>(0., 0., 0.35);
  while(timeMs() <= 1500)
    EXPECT_EQ(run(), 8) << timeMs();
  EXPECT_EQ(run(), 0) << timeMs(); // at 1520 ms

  // A fall, then standing again 3 s later: upright at once, because the hold
  // counts from the moment the robot left upright.
  angles().angleY = 1.3;
  EXPECT_EQ(run(), 4);
  angles().angleY = 0.;
  timeMs() += 3000;
  EXPECT_EQ(run(), 0);
}

TEST_F(FallDetectorTest, UprightNeedsAValidHighTorsoPose)
{
  EXPECT_EQ(run(), 0);
  torsoPose().translation.z = 0.28;
  EXPECT_EQ(run(), 8);
  timeMs() += 2000;
  torsoPose().translation.z = 0.30;
  torsoPose().valid = false;
  EXPECT_EQ(run(), 8);
  torsoPose().valid = true;
  EXPECT_EQ(run(), 0);
}

TEST_F(FallDetectorTest, CrouchWinsOverUprightButNotOverFalls)
{
  setCrouch();
  EXPECT_EQ(run(), 7);
  joints()[13].angle += 0.19f;
  EXPECT_EQ(run(), 7);
  joints()[13].angle += 0.02f;
  EXPECT_EQ(run(), 8); // one joint too far off, and upright only a second after the crouch began
  joints()[13].angle = crouch[3];
  angles().angleX = 0.21; // torso not level
  EXPECT_EQ(run(), 8);
  angles().angleX = 0.;
  angles().angleY = -1.3;
  EXPECT_EQ(run(), 2);
}

TEST_F(FallDetectorTest, CrouchPoseIsScaledByTheJointCalibration)
{
  start(true);
  setCrouch();
  EXPECT_EQ(run(), 7); // factors 1
  start(true);
  setCrouch();
  setCalibrationFactor(0.5f);
  EXPECT_EQ(run(), 0);
}
