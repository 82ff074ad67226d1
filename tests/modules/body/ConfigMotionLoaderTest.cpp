// MotionConfigLoader: body dimensions and joint limits from their files.

#include "framework/Module.h"
#include "modules/body/RobotDrawing.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/JointCalibratorOutput.h"
#include "modules/body/representations/RobotDimensions.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// What ConfigTestCalibrator publishes, with one offset for each of the 22 joints. The default is
// an invalid output with zero offsets.
struct CalibratorInput
{
  bool offsetsValid = false;
  double offsets[22] = {};
};

// Shared between the tests and the module that the framework creates. The object lives as long as
// the process, so a test that uses it resets it first.
CalibratorInput& calibratorInput()
{
  static CalibratorInput input;
  return input;
}
} // namespace

// Stands in for a joint calibrator whose output arrives from another program.
MODULE(ConfigTestCalibrator)
  PROVIDES(JointCalibratorOutput)
END_MODULE

class ConfigTestCalibrator : public ConfigTestCalibratorBase
{
public:
  // The offsets are passed on even when the flag is false, so the loader alone has to decide
  // whether to take them.
  void update(JointCalibratorOutput& output) override
  {
    output.offsetsValid = calibratorInput().offsetsValid;
    for(int i = 0; i < 22; ++i)
      output.offsets[i] = calibratorInput().offsets[i];
  }
};

MAKE_MODULE(ConfigTestCalibrator)

// Stands in for the body state and localisation the robot drawing waits for.
MODULE(ConfigTestPosture)
  PROVIDES(TorsoPose)
  PROVIDES(RobotPose)
  PROVIDES(JointData)
END_MODULE

class ConfigTestPosture : public ConfigTestPostureBase
{
public:
  void update(TorsoPose& torsoPose) override
  {
    torsoPose.translation = Vector3<>(0., 0., 0.35);
    // The rotation starts from identity in every cycle because rotateY turns the matrix it finds.
    // Without this line the second cycle would give 1 rad instead of 0.5.
    torsoPose.rotation = RotationMatrix();
    torsoPose.rotation.rotateY(0.5);
  }
  // Left at its default pose, so the drawing's points can be checked directly against the torso
  // pose.
  void update(RobotPose&) override {}
  void update(JointData& jointData) override
  {
    // A different angle for each joint, so that a mixed-up index shows: joint 21 gets 0.21.
    for(int i = 0; i < 22; ++i)
      jointData.joints[i].angle = 0.01f * static_cast<float>(i);
  }
};

MAKE_MODULE(ConfigTestPosture)

namespace
{
// No module provides JointCalibratorOutput here, so the loader also has to work without a
// calibrator.
const char* const loaderOnly = "[main]\nMotionConfigLoader JointCalibration\nMotionConfigLoader RobotDimensions\n";

std::string shippedFile(const std::string& name)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/config/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Counts newline characters, so a last line without one is not included. The comparison adds 0 or
// 1.
int countLines(const std::string& text)
{
  int lines = 0;
  for(char c : text)
    lines += c == '\n';
  return lines;
}
} // namespace

TEST(ConfigMotionLoader, EmptyFilesGiveTheDefaultsAndGainEveryKey)
{
  ModuleHarness harness(loaderOnly);
  harness.writeFile("config/JointCalibration.cfg", "");
  harness.writeFile("config/RobotDimensions.cfg", "");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);

  const JointCalibration& calibration = *harness.get<JointCalibration>();
  EXPECT_TRUE(calibration.loaded);
  for(int i = 0; i < 22; ++i)
  {
    EXPECT_EQ(calibration.joints[i].minAngle, 0.f);
    EXPECT_EQ(calibration.joints[i].maxAngle, 0.f);
    EXPECT_EQ(calibration.joints[i].offset, 0.f);
    // The neutral factor is 1, not 0: it scales the joint angles, and 0 would wipe them out.
    EXPECT_EQ(calibration.joints[i].factor, 1.f);
    EXPECT_EQ(calibration.minAngles[i], 0.);
  }
  // Written right after the read, not only at shutdown.
  const std::string joints = harness.readFile("config/JointCalibration.cfg");
  // 22 joints with a min and a max each. Offset and factor have no key in this file.
  EXPECT_EQ(countLines(joints), 44);
  // Keys are sorted as text; the two-digit joint numbers make that the same as the numeric order.
  EXPECT_EQ(joints.substr(0, 20), "max00=0\nmax01=0\nmax0");
  EXPECT_NE(joints.find("\nmin21=0\n"), std::string::npos);

  const RobotDimensions& dimensions = *harness.get<RobotDimensions>();
  EXPECT_TRUE(dimensions.loaded);
  EXPECT_EQ(dimensions.upperLegLength, 100.f);
  EXPECT_EQ(dimensions.lowerLegLength, 102.9f);
  EXPECT_EQ(dimensions.heightLeg5Joint, 45.19f);
  EXPECT_EQ(dimensions.neckOffsetZ, 126.5);
  EXPECT_EQ(dimensions.lowerCameraOffsetX, 50.71);
  EXPECT_EQ(dimensions.armOffset.x, 0.);
  EXPECT_EQ(dimensions.armOffset.y, 98.);
  EXPECT_EQ(dimensions.armOffset.z, 185.);
  EXPECT_EQ(dimensions.lowerArmLength, 130.f);
  const std::string body = harness.readFile("config/RobotDimensions.cfg");
  // armOffset takes three of the 16 lines, one for each coordinate.
  EXPECT_EQ(countLines(body), 16);
  EXPECT_EQ(body.substr(0, 42), "armOffset.x=0\narmOffset.y=98\narmOffset.z=1");
  // The float is written in its short form and not with its rounding error, so the file stays
  // readable and reads back the same.
  EXPECT_NE(body.find("\nlowerLegLength=102.9\n"), std::string::npos);
}

// The conversion runs in double and is then narrowed to float. The double arrays are filled from
// that float, so they carry its rounding.
TEST(ConfigMotionLoader, LimitsInDegreesBecomeRadiansInSinglePrecision)
{
  ModuleHarness harness(loaderOnly);
  harness.writeFile("config/JointCalibration.cfg", "min10=-90\nmax10=1\nmax13=1e400\nmin00=abc\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  const JointCalibration& calibration = *harness.get<JointCalibration>();
  const float halfPi = static_cast<float>(-90. * M_PI / 180.);
  EXPECT_EQ(calibration.joints[10].minAngle, halfPi);
  EXPECT_EQ(calibration.minAngles[10], static_cast<double>(halfPi)); // the float, widened
  // The nearest float to pi / 2 differs from the double from about the eighth digit on, so the two
  // must not be equal.
  EXPECT_NE(calibration.minAngles[10], -M_PI / 2);
  EXPECT_EQ(calibration.maxAngles[10], static_cast<double>(static_cast<float>(M_PI / 180.)));
  // 1e400 does not even fit a double, yet the limit ends up finite.
  EXPECT_EQ(calibration.joints[13].maxAngle, FLT_MAX); // beyond the float range: saturated
  EXPECT_EQ(calibration.joints[0].minAngle, 0.f);           // no number reads as 0
}

TEST(ConfigMotionLoader, FilesAreReadOnceAndOffsetsComeFromACalibrator)
{
  // Clears what another test in the same process may have left in the shared input.
  calibratorInput() = CalibratorInput();
  ModuleHarness harness("[main]\nConfigTestCalibrator JointCalibratorOutput\n"
                        "MotionConfigLoader JointCalibration\nMotionConfigLoader RobotDimensions\n");
  harness.writeFile("config/JointCalibration.cfg", "max05=10\n");
  harness.writeFile("config/RobotDimensions.cfg", "upperLegLength=120\n");
  ASSERT_TRUE(harness.init());
  // Two cycles with the flag off: the calibrator is running, but its output must not be used yet.
  harness.runCycles(2);
  const JointCalibration& calibration = *harness.get<JointCalibration>();
  EXPECT_EQ(calibration.joints[7].offset, 0.f); // the flag is not set

  // Edits while running change nothing.
  harness.writeFile("config/JointCalibration.cfg", "max05=20\n");
  harness.writeFile("config/RobotDimensions.cfg", "upperLegLength=130\n");
  calibratorInput().offsetsValid = true;
  calibratorInput().offsets[0] = 0.25;
  calibratorInput().offsets[21] = -0.125;
  calibratorInput().offsets[7] = 1e-10; // narrowed to the nearest float
  harness.runCycles(1);
  // Still the 10 degrees of the first read, about 0.1745 rad, although the file now says 20. Only
  // the offsets follow at run time.
  EXPECT_EQ(calibration.joints[5].maxAngle, static_cast<float>(10. * M_PI / 180.));
  EXPECT_EQ(harness.get<RobotDimensions>()->upperLegLength, 120.f);
  EXPECT_EQ(calibration.joints[0].offset, 0.25f);
  EXPECT_EQ(calibration.joints[21].offset, -0.125f);
  EXPECT_EQ(calibration.joints[7].offset, 1e-10f);

  // Offsets no longer valid: the last ones stay.
  calibratorInput().offsetsValid = false;
  // This new value does reach the loader, but with the flag off it must not replace 0.25.
  calibratorInput().offsets[0] = 0.5;
  harness.runCycles(1);
  EXPECT_EQ(calibration.joints[0].offset, 0.25f);
  EXPECT_EQ(calibration.joints[0].factor, 1.f);
}

// The shipped files hold the simulated robot: complete (nothing is added to
// them) and with its joint stops and leg lengths.
TEST(ConfigMotionLoader, ShippedFilesDescribeTheSimulatedRobot)
{
  const std::string joints = shippedFile("JointCalibration.cfg");
  const std::string body = shippedFile("RobotDimensions.cfg");
  ModuleHarness harness(loaderOnly);
  // The loader works on copies in the harness's work directory, which are compared with the
  // shipped text at the end.
  harness.writeFile("config/JointCalibration.cfg", joints);
  harness.writeFile("config/RobotDimensions.cfg", body);
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);

  const JointCalibration& calibration = *harness.get<JointCalibration>();
  const double degree = M_PI / 180.;
  struct Limit
  {
    int joint;
    double min, max; // degrees
  };
  // A selection of 14 joints, given in degrees as in the file. The remaining joints are not
  // checked.
  const Limit limits[] = {{0, -120, 120}, {1, -45, 45},  {3, -1, 95},   {5, -90, 1},   {7, -95, 1},
                          {9, -1, 90},    {10, -90, 1},  {11, -25, 45}, {12, -25, 100}, {13, -130, 1},
                          {14, -45, 75},  {15, -45, 25}, {17, -45, 25}, {21, -25, 45}};
  for(const Limit& limit : limits)
  {
    // The tolerance allows for the narrowing to float. At 130 degrees, about 2.27 rad, that error
    // is roughly 1e-7, well below 1e-6.
    EXPECT_NEAR(calibration.minAngles[limit.joint], limit.min * degree, 1e-6) << limit.joint;
    EXPECT_NEAR(calibration.maxAngles[limit.joint], limit.max * degree, 1e-6) << limit.joint;
  }
  const RobotDimensions& dimensions = *harness.get<RobotDimensions>();
  EXPECT_EQ(dimensions.upperLegLength, 120.f);
  EXPECT_EQ(dimensions.lowerLegLength, 100.f);
  EXPECT_EQ(dimensions.lengthBetweenLegs, 110.f);
  EXPECT_EQ(dimensions.hipOffsetZ, 115.);

  // Stopped first, so that a write at shutdown would show in the comparison as well.
  harness.stop();
  EXPECT_EQ(harness.readFile("config/JointCalibration.cfg"), joints);
  EXPECT_EQ(harness.readFile("config/RobotDimensions.cfg"), body);
}

TEST(ConfigMotionLoader, RobotDimensionsTextFormLeavesOutTheLoadedFlag)
{
  RobotDimensions dimensions;
  dimensions.loaded = true;
  dimensions.armOffset = Vector3<>(0., 98., 75.);
  dimensions.upperLegLength = 120.f;
  std::string text;
  {
    // The streams end with this block, before the text is examined.
    StringStream stream(text);
    OutStream out(stream, false);
    dimensions.serialize(nullptr, &out);
  }
  EXPECT_EQ(text.find("loaded"), std::string::npos) << text;
  // The text form begins with this field, so its order is not the alphabetical one of the
  // configuration file.
  EXPECT_EQ(text.find("[lowerCameraOffsetX]"), 0u) << text;
  EXPECT_NE(text.find("[armOffset] {[x] 0"), std::string::npos) << text;
}

TEST(ConfigMotionLoader, TheRobotDrawingTakesTheCalibratedAngles)
{
  ModuleHarness harness("[main]\nRobotDrawing\nConfigTestPosture TorsoPose\nConfigTestPosture RobotPose\n"
                        "ConfigTestPosture JointData\nMotionConfigLoader JointCalibration\n"
                        "MotionConfigLoader RobotDimensions\n");
  ASSERT_TRUE(harness.init());
  // Listed first, the drawing is still ordered after everything it requires.
  EXPECT_EQ(harness.steps().back(), "RobotDrawing:execute");
  // A second cycle shows that nothing adds up from one cycle to the next, neither the torso
  // rotation nor the angles.
  harness.runCycles(2);
  const RobotDrawing& drawing = *harness.module<RobotDrawing>();
  ASSERT_EQ(drawing.getAngles().size(), 22u);
  // Joint 21 was fed 21 * 0.01 = 0.21. A factor of 1 and an offset of 0 leave it unchanged.
  EXPECT_EQ(drawing.getAngles()[21], 0.21f); // factor 1 from the loader
  EXPECT_EQ(drawing.getTorsoPosition(), Vector3<>(0., 0., 0.35));
  // The axis point is the torso position plus the turned unit axis. With 0.5 rad about y the x
  // axis ends at x = cos 0.5 = 0.878 and z = 0.35 - sin 0.5 = -0.129.
  EXPECT_NEAR(drawing.getXAxisPoint().x, std::cos(0.5), 1e-12);
  EXPECT_NEAR(drawing.getXAxisPoint().z, 0.35 - std::sin(0.5), 1e-12);
  EXPECT_NEAR(drawing.getZAxisPoint().x, std::sin(0.5), 1e-12);
}
