// TorsoAngleCalibrator: configured per-robot offsets and the auto-calibration.

#include "framework/Module.h"
#include "modules/body/TorsoAngleCalibrator.h"
#include "modules/body/representations/JointCalibratorOutput.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
struct CalibInput
{
  int timeMs = 0;
  bool playerValid = true;
  int unum = 4;
  double angleX = 0.;
  double angleY = 0.;
  Pose3D leftFoot = Pose3D(0.025, 0.055, -0.35); // torso frame
  Pose3D rightFoot = Pose3D(0.025, -0.055, -0.35);
  bool fallen = false;
  FallOrientation orientation = FallOrientation::upright;
  bool contact = true;
  int target = MotionId::STAND;
  bool walkStanding = false;
  bool calibratorTorsoCalibrated = false;
};

CalibInput& calibInput()
{
  static CalibInput input;
  return input;
}

// A foot whose frame holds the torso with orientation `torso` at height h above it.
Pose3D footUnderTorso(const RotationMatrix& torso, double h)
{
  return Pose3D(torso, Vector3<>(0., 0., h)).inverse();
}
} // namespace

MODULE(TorsoCalibTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(SensorData)
  PROVIDES(TorsoAngles)
  PROVIDES(FKModel)
  PROVIDES(FallState)
  PROVIDES(GroundContactState)
  PROVIDES(MotionSelection)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(JointCalibratorOutput)
END_MODULE

class TorsoCalibTestInputs : public TorsoCalibTestInputsBase
{
public:
  void update(FrameInfo& frameInfo) override { frameInfo.timeMs = calibInput().timeMs; }
  void update(PlayerInfo& playerInfo) override
  {
    playerInfo.isValid = calibInput().playerValid;
    playerInfo.unum = calibInput().unum;
  }
  void update(SensorData&) override {}
  void update(TorsoAngles& torsoAngles) override
  {
    torsoAngles.angleX = calibInput().angleX;
    torsoAngles.angleY = calibInput().angleY;
  }
  void update(FKModel& fkModel) override
  {
    if(!fkModel.bodyPartPoses)
      fkModel.bodyPartPoses = std::make_unique<Pose3D[]>(23);
    fkModel.bodyPartPoses[TorsoAngleCalibrator::leftFootPart] = calibInput().leftFoot;
    fkModel.bodyPartPoses[TorsoAngleCalibrator::rightFootPart] = calibInput().rightFoot;
  }
  void update(FallState& fallState) override
  {
    fallState.fallen = calibInput().fallen;
    fallState.orientation = calibInput().orientation;
  }
  void update(GroundContactState& state) override { state.contact = calibInput().contact; }
  void update(MotionSelection& selection) override { selection.target = calibInput().target; }
  void update(WalkingEngineOutput& output) override { output.standing = calibInput().walkStanding; }
  void update(JointCalibratorOutput& output) override
  {
    output.torsoAnglesCalibrated = calibInput().calibratorTorsoCalibrated;
  }
};

MAKE_MODULE(TorsoCalibTestInputs)

namespace
{
class TorsoCalibratorTest : public ::testing::Test
{
protected:
  void SetUp() override { calibInput() = CalibInput(); }

  void start(const std::string& configFile, bool withCalibratorOutput = false)
  {
    std::string modules = "[main]\n";
    for(const char* representation : {"FrameInfo", "PlayerInfo", "SensorData", "TorsoAngles", "FKModel", "FallState",
                                      "GroundContactState", "MotionSelection", "WalkingEngineOutput"})
      modules += std::string("TorsoCalibTestInputs ") + representation + "\n";
    if(withCalibratorOutput)
      modules += "TorsoCalibTestInputs JointCalibratorOutput\n";
    modules += "TorsoAngleCalibrator TorsoAnglesBias\n";
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(modules);
    if(!configFile.empty())
      harness->writeFile("config/TorsoAngleCalibrator.cfg", configFile);
    ASSERT_TRUE(harness->init());
  }

  // One cycle at the current time, then 20 ms later.
  const TorsoAnglesBias& run(int cycles = 1)
  {
    for(int i = 0; i < cycles; ++i)
    {
      harness->runCycles(1);
      calibInput().timeMs += 20;
    }
    return *harness->get<TorsoAnglesBias>();
  }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(TorsoCalibratorTest, ConfiguredOffsetsOfTheOwnRobot)
{
  calibInput().playerValid = false;
  start("nao4_roll=0.01\nnao3_tilt=0.5\n");
  const TorsoAnglesBias& bias = run(3);
  EXPECT_FALSE(bias.calibrated); // nothing read before the player number is known
  EXPECT_EQ(bias.angleX, 0.);

  calibInput().playerValid = true;
  run();
  EXPECT_TRUE(bias.calibrated);
  EXPECT_EQ(bias.angleX, 0.01);
  EXPECT_EQ(bias.angleY, 0.);
  EXPECT_TRUE(bias.changed);
  run();
  EXPECT_FALSE(bias.changed);

  harness->stop();
  EXPECT_EQ(harness->readFile("config/TorsoAngleCalibrator.cfg"),
            "autoCalibration=0\nnao3_tilt=0.5\nnao4_roll=0.01\nnao4_tilt=0\n");
}

TEST_F(TorsoCalibratorTest, ATransferredCalibratorDecidesWhetherTheOffsetsAreValid)
{
  start("", true);
  EXPECT_FALSE(run().calibrated);
  calibInput().calibratorTorsoCalibrated = true;
  EXPECT_TRUE(run().calibrated);
}

TEST_F(TorsoCalibratorTest, AutoCalibrationMeasuresAfterTwoSecondsOfStandingStill)
{
  start("autoCalibration=1\nnao4_roll=0.3\n");
  calibInput().angleX = -0.01; // level feet: the torso is level, so the bias is 0.01
  calibInput().angleY = 0.02;
  // Standing from time 0: measuring from 2020 ms on, the 100th measurement at 4000 ms.
  const TorsoAnglesBias& bias = run(200);
  EXPECT_FALSE(bias.calibrated);
  EXPECT_EQ(bias.angleX, 0.); // the configured offset is not used
  run(1);
  EXPECT_TRUE(bias.calibrated);
  EXPECT_NEAR(bias.angleX, 0.01, 1e-12);
  EXPECT_NEAR(bias.angleY, -0.02, 1e-12);
  EXPECT_FALSE(bias.changed);
}

TEST_F(TorsoCalibratorTest, TheLowerFootOrBothFeetGiveTheGround)
{
  RotationMatrix leftRoll, rightRoll;
  leftRoll.rotateX(0.02);
  rightRoll.rotateX(0.06);
  RotationMatrix leftPitch, rightPitch;
  leftPitch.rotateY(0.04);
  rightPitch.rotateY(-0.08);
  struct Case
  {
    double hL, hR;
    double roll, pitch;
  };
  const Case cases[] = {
    {0.300, 0.301, 0.04, -0.02}, // both feet within 3 mm: their mean
    {0.310, 0.300, 0.02, 0.04},  // the torso is higher over the left foot: it is the lower one
    {0.300, 0.310, 0.06, -0.08},
  };
  for(const Case& c : cases)
  {
    SetUp();
    for(bool pitch : {false, true})
    {
      calibInput().timeMs = 0;
      calibInput().leftFoot = footUnderTorso(pitch ? leftPitch : leftRoll, c.hL);
      calibInput().rightFoot = footUnderTorso(pitch ? rightPitch : rightRoll, c.hR);
      start("autoCalibration=1\n");
      const TorsoAnglesBias& bias = run(201);
      ASSERT_TRUE(bias.calibrated);
      if(pitch)
        EXPECT_NEAR(bias.angleY, c.pitch, 1e-9) << c.hL << " " << c.hR;
      else
        EXPECT_NEAR(bias.angleX, c.roll, 1e-9) << c.hL << " " << c.hR;
    }
  }
}

TEST_F(TorsoCalibratorTest, InterruptionsEmptyTheSamplesButKeepTheOffsets)
{
  start("autoCalibration=1\n");
  calibInput().angleX = -0.01;
  const TorsoAnglesBias& bias = run(201);
  ASSERT_TRUE(bias.calibrated);
  const double offset = bias.angleX;

  // Walking (not standing) for a moment: the rings start again.
  calibInput().target = MotionId::WALK;
  run(1);
  calibInput().walkStanding = true; // the walking engine stands: that counts as standing still
  run(199);
  EXPECT_EQ(bias.angleX, offset);
  EXPECT_TRUE(bias.calibrated);
  run(1);
  EXPECT_NE(bias.angleX, offset); // a full ring again: the second estimate

  // A fall: not calibrated until 100 new samples after standing up again.
  calibInput().target = MotionId::STAND;
  calibInput().fallen = true;
  calibInput().orientation = FallOrientation::fallenForwards;
  run(5);
  EXPECT_FALSE(bias.calibrated);
  const double kept = bias.angleX;
  calibInput().fallen = false;
  calibInput().orientation = FallOrientation::upright;
  run(199);
  EXPECT_FALSE(bias.calibrated);
  EXPECT_EQ(bias.angleX, kept);
  run(1);
  EXPECT_TRUE(bias.calibrated);

  // Crouching while the walking engine stands keeps the rings full and the
  // estimate valid; once the rings are emptied (no ground contact) it is lost.
  calibInput().target = MotionId::WALK;
  calibInput().orientation = FallOrientation::crouching;
  EXPECT_TRUE(run().calibrated);
  calibInput().contact = false;
  EXPECT_FALSE(run().calibrated);
}
