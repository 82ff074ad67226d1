// CognitionConfigLoader: field, camera, colour, kick and per-robot calibration files.

#include "framework/Module.h"
#include "modules/body/CognitionConfigLoader.h"
#include "modules/body/ConfigFileWatch.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

using testsupport::ModuleHarness;

namespace
{
// The inputs a test can change between cycles. The defaults make the loader use the "_nao3"
// calibration files and SkillKickParameters.0.cfg.
struct RobotInput
{
  int unum = 3;
  int robotType = 0;
};

// The framework creates the module, so a test has no handle to pass values through; both sides
// meet in this one static object instead. It outlives a single test, which is why SetUp() puts the
// defaults back.
RobotInput& robotInput()
{
  static RobotInput input;
  return input;
}
} // namespace

// Stands in for the parser and the server connection.
MODULE(ConfigTestRobot)
  PROVIDES(PlayerInfo)
  PROVIDES(SimsparkInfo)
END_MODULE

class ConfigTestRobot : public ConfigTestRobotBase
{
public:
  // Copies the shared input in every cycle, so a number changed by a test is seen by the loader at
  // the next run().
  void update(PlayerInfo& playerInfo) override
  {
    playerInfo.isValid = true;
    playerInfo.unum = robotInput().unum;
  }
  void update(SimsparkInfo& simsparkInfo) override { simsparkInfo.robotType = robotInput().robotType; }
};

MAKE_MODULE(ConfigTestRobot)

namespace
{
const std::string loaderLines = "CognitionConfigLoader FieldDimensions\n"
                                "CognitionConfigLoader SkillKickParameters\n"
                                "CognitionConfigLoader CameraInfo\n"
                                "CognitionConfigLoader ColorConfiguration\n"
                                "CognitionConfigLoader CameraCalibration\n"
                                "CognitionConfigLoader OdometryCalibration\n";

// The steps have a fixed order: start() creates the harness, then files go into its work
// directory, then init() and run(). A test sets robotInput() before the cycle that should see it.
class ConfigCognitionLoaderTest : public ::testing::Test
{
protected:
  void SetUp() override { robotInput() = RobotInput(); }

  // Only builds the harness and leaves init() to the test, so that configuration files can be
  // written in between. With false, the SimsparkInfo line is left out and no module provides the
  // robot type.
  void start(bool withSimsparkInfo = true)
  {
    harness = std::make_unique<ModuleHarness>("[main]\nConfigTestRobot PlayerInfo\n" +
                                              std::string(withSimsparkInfo ? "ConfigTestRobot SimsparkInfo\n" : "") +
                                              loaderLines);
  }

  bool init() { return harness->init(); }
  void run(int cycles = 1) { harness->runCycles(cycles); }
  // Returns a reference to the harness's own object, not a copy. Tests keep it over several cycles
  // and see later updates through it.
  template <class R> const R& get() const { return *harness->get<R>(); }
  // Gives access to the module itself, because the number of calibration reads is not part of any
  // representation.
  const CognitionConfigLoader& loader() const { return *harness->module<CognitionConfigLoader>(); }

  // Sets a file's modification time into the past, as if it had been left
  // alone for a while.
  void age(const std::string& path) const
  {
    // The path given is relative to the harness's work directory; the full path is needed because
    // the test process may run elsewhere.
    const std::string full = harness->workDir() + "/" + path;
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 60;
    // utimensat takes the access time first and the modification time second. Both are set to one
    // minute ago.
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0);
  }

  std::unique_ptr<ModuleHarness> harness;
};

// Reads from the source tree. Tests copy the text into the work directory, so the loader, which
// may write its files back, does not touch the shipped one. A file that cannot be opened gives an
// empty string, not an error.
std::string shippedFile(const std::string& name)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/config/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}
} // namespace

// Separates the files that are followed while running from the one that is not: both calibration
// files take effect in the cycle after an edit, while the field dimensions keep their first
// values.
TEST_F(ConfigCognitionLoaderTest, PlayerThreeFilesAndLiveReloading)
{
  start();
  harness->writeFile("config/FieldDimensions.cfg", "fieldLength=30\n");
  ASSERT_TRUE(init());
  run();
  // Neither calibration file existed, so the first cycle created them for player 3, with every key
  // at its default and the keys in alphabetical order.
  EXPECT_EQ(harness->readFile("config/CameraCalibration_nao3.cfg"),
            "bodyRollCorrection=0\nbodyTiltCorrection=0\ncameraRollCorrection=0\ncameraTiltCorrection=0\n"
            "upper2lowerRotation.x=0\nupper2lowerRotation.y=0\nupper2lowerRotation.z=0\n");
  EXPECT_EQ(harness->readFile("config/OdometryCalibration_nao3.cfg"), "majorDirTransWeight=0\n");
  EXPECT_EQ(get<FieldDimensions>().fieldLength, 30.f);

  // Same sizes as before: only the content and the time tell the edit.
  harness->writeFile("config/CameraCalibration_nao3.cfg",
                     "bodyRollCorrection=5\nbodyTiltCorrection=0\ncameraRollCorrection=0\ncameraTiltCorrection=0\n"
                     "upper2lowerRotation.x=0\nupper2lowerRotation.y=7\nupper2lowerRotation.z=0\n");
  harness->writeFile("config/OdometryCalibration_nao3.cfg", "majorDirTransWeight=2\n");
  harness->writeFile("config/FieldDimensions.cfg", "fieldLength=10\n");
  run();
  EXPECT_EQ(get<CameraCalibration>().bodyRollCorrection, 5.f);
  EXPECT_EQ(get<CameraCalibration>().upper2lowerRotation.y, 7.);
  EXPECT_EQ(get<OdometryCalibration>().majorDirTransWeight, 2.);
  // The file now says 10, but 30 was read at the start and stays.
  EXPECT_EQ(get<FieldDimensions>().fieldLength, 30.f);

  // A file that disappears reads as defaults again, and is written back.
  std::remove((harness->workDir() + "/config/OdometryCalibration_nao3.cfg").c_str());
  run();
  EXPECT_EQ(get<OdometryCalibration>().majorDirTransWeight, 0.);
  // One cycle is enough both to fall back to the default and to create the file again.
  EXPECT_EQ(harness->readFile("config/OdometryCalibration_nao3.cfg"), "majorDirTransWeight=0\n");
}

// Counts reads instead of comparing values, since parsing an unchanged file again would give the
// same result and go unnoticed.
TEST_F(ConfigCognitionLoaderTest, AnUnchangedCalibrationFileIsNotParsedAgain)
{
  start();
  // All keys are present, so the loader has nothing to add. A file it had to complete would be
  // written back and get a fresh time stamp.
  harness->writeFile("config/CameraCalibration_nao3.cfg",
                     "bodyRollCorrection=0.5\nbodyTiltCorrection=0\ncameraRollCorrection=0\ncameraTiltCorrection=0\n"
                     "upper2lowerRotation.x=0\nupper2lowerRotation.y=0\nupper2lowerRotation.z=0\n");
  harness->writeFile("config/OdometryCalibration_nao3.cfg", "majorDirTransWeight=1.5\n");
  // Without the old time stamps the files would count as just edited, and the loader would go on
  // reading them in the following cycles.
  age("config/CameraCalibration_nao3.cfg");
  age("config/OdometryCalibration_nao3.cfg");
  ASSERT_TRUE(init());
  run();
  // One read for the camera file and one for the odometry file; the counter covers both.
  EXPECT_EQ(loader().getCalibrationReads(), 2);
  run(20);
  EXPECT_EQ(loader().getCalibrationReads(), 2);
  EXPECT_EQ(get<CameraCalibration>().bodyRollCorrection, 0.5f);
  EXPECT_EQ(get<OdometryCalibration>().majorDirTransWeight, 1.5);

  // A fresh edit is read, and read again while its time stamp is too recent to
  // tell a second edit within the same clock tick.
  harness->writeFile("config/OdometryCalibration_nao3.cfg", "majorDirTransWeight=2.5\n");
  run();
  // Only the odometry file was edited, so the count goes from 2 to 3 and the camera file is left
  // alone.
  EXPECT_EQ(loader().getCalibrationReads(), 3);
  EXPECT_EQ(get<OdometryCalibration>().majorDirTransWeight, 2.5);
  // Same length as the previous text and written right after it, so size and time stamp may both
  // match. The loader must still notice 3.5.
  harness->writeFile("config/OdometryCalibration_nao3.cfg", "majorDirTransWeight=3.5\n");
  run();
  EXPECT_EQ(get<OdometryCalibration>().majorDirTransWeight, 3.5);
  age("config/OdometryCalibration_nao3.cfg");
  // Setting the time back is itself a change of the time stamp and may cause another read. Two
  // cycles let that settle before the count is taken as the baseline.
  run(2);
  const int reads = loader().getCalibrationReads();
  run(5);
  EXPECT_EQ(loader().getCalibrationReads(), reads);
}

// The calibration files are chosen by the current player number, not just by the one seen at the
// start.
TEST_F(ConfigCognitionLoaderTest, ANewPlayerNumberSwitchesTheFiles)
{
  start();
  harness->writeFile("config/CameraCalibration_nao7.cfg", "cameraTiltCorrection=0.25\n");
  ASSERT_TRUE(init());
  run();
  // The file for player 7 already exists but has no effect while the number is 3.
  EXPECT_EQ(get<CameraCalibration>().cameraTiltCorrection, 0.f);
  robotInput().unum = 7;
  run();
  EXPECT_EQ(get<CameraCalibration>().cameraTiltCorrection, 0.25f);
  // The test wrote no odometry file for player 7, so the switch itself created it.
  EXPECT_TRUE(harness->fileExists("config/OdometryCalibration_nao7.cfg"));
}

// The test writes no configuration file, so all values checked here are the loader's defaults or
// follow from them.
TEST_F(ConfigCognitionLoaderTest, EmptyFilesGiveTheDefaults)
{
  start();
  ASSERT_TRUE(init());
  run();
  const FieldDimensions& field = get<FieldDimensions>();
  EXPECT_TRUE(field.loaded);
  EXPECT_EQ(field.fieldLength, -1.f);
  // Derived sizes are computed from the defaults without any clamping. Length and border strip are
  // both -1, so the length with border is -1 + 2 * -1 = -3, and half of that is -1.5.
  EXPECT_EQ(field.halfFieldLength, -0.5f);
  EXPECT_EQ(field.fieldLengthWithBorder, -3.f);
  EXPECT_EQ(field.halfFieldLengthWithBorder, -1.5f);
  EXPECT_EQ(field.halfFieldWidthWithBorder, -1.5f);
  EXPECT_EQ(field.goalKickDistance, -1.f);

  const CameraInfo& camera = get<CameraInfo>();
  EXPECT_TRUE(camera.loaded);
  // Compared exactly: the default has to arrive in full double precision, not by way of a float.
  EXPECT_EQ(camera.hfov, 1.0629055144645465);
  EXPECT_EQ(camera.lowerCameraAngleY, 0.6928957130417489);
  EXPECT_EQ(camera.imageWidth, 640);
  EXPECT_EQ(camera.imageHeight, 480);
  EXPECT_EQ(camera.principalPointY, 240.);

  const ColorConfiguration& colors = get<ColorConfiguration>();
  EXPECT_TRUE(colors.loaded);
  EXPECT_EQ(colors.colors[ColorConfiguration::ball].color.cr, 198);
  EXPECT_EQ(colors.colors[ColorConfiguration::ball].threshold.y, 60);
  EXPECT_EQ(colors.colors[ColorConfiguration::red].color.y, 170);
  EXPECT_EQ(colors.colors[ColorConfiguration::undefined].threshold.cr, 0);

  const SkillKickParameters& kicks = get<SkillKickParameters>();
  // A file without an enabled kick still counts as read, so valid is true although the map is
  // empty.
  EXPECT_TRUE(kicks.valid);
  EXPECT_TRUE(kicks.kicks.empty());

  harness->stop(); // the module's own file is written when it is destroyed
  const std::string own = harness->readFile("config/CognitionConfigLoader.cfg");
  EXPECT_EQ(own.substr(0, 19), "dfov=1.26711\nfocalL") << own;
  const std::string colorFile = harness->readFile("config/ColorConfiguration.cfg");
  EXPECT_NE(colorFile.find("ball.threshold.cb=40\n"), std::string::npos) << colorFile;
  EXPECT_NE(colorFile.find("undefined.color.y=125\n"), std::string::npos) << colorFile;
  // Every kick number's enabled key, and nothing else of a disabled kick.
  const std::string kickFile = harness->readFile("config/SkillKickParameters.0.cfg");
  // Keys are sorted as text. A digit sorts before an underscore, so kick10_enabled comes before
  // kick1x names with higher digits and before kick2_enabled.
  EXPECT_EQ(kickFile.substr(0, 31), "kick10_enabled=0\nkick11_enabled") << kickFile;
  EXPECT_EQ(kickFile.find("approachSpeed"), std::string::npos) << kickFile;
}

// Covers values that do not fit their field: fractions, numbers out of range and text that is no
// number.
TEST_F(ConfigCognitionLoaderTest, NumbersAreConvertedAsTheFieldsNeed)
{
  start();
  harness->writeFile("config/CognitionConfigLoader.cfg", "imageWidth=639.9\nimageHeight=1e30\nvfov=x\n");
  harness->writeFile("config/ColorConfiguration.cfg", "ball.color.y=300\nline.threshold.cb=-1\n");
  harness->writeFile("config/FieldDimensions.cfg", "fieldLength=30\nborderStripWidth=1\nfieldWidth=20\n"
                                                   "goalWidth=2.1\n");
  ASSERT_TRUE(init());
  run();
  // The fraction is cut off, not rounded: 639.9 gives 639.
  EXPECT_EQ(get<CameraInfo>().imageWidth, 639);
  EXPECT_EQ(get<CameraInfo>().imageHeight, INT_MAX); // not an undefined conversion
  EXPECT_EQ(get<CameraInfo>().vfov, 0.);
  // 300 - 256 = 44. In the same way -1 wraps to 255 in the next check.
  EXPECT_EQ(get<ColorConfiguration>().colors[ColorConfiguration::ball].color.y, 44); // the low byte
  EXPECT_EQ(get<ColorConfiguration>().colors[ColorConfiguration::line].threshold.cb, 255);
  const FieldDimensions& field = get<FieldDimensions>();
  // The border counts on both sides: 30 + 2 * 1 = 32 for the length, and (20 + 2 * 1) / 2 = 11 for
  // half the width.
  EXPECT_EQ(field.fieldLengthWithBorder, 32.f);
  EXPECT_EQ(field.halfFieldWidthWithBorder, 11.f);
  // The expected value is computed in float too, so that it is rounded exactly like the field.
  EXPECT_EQ(field.halfGoalWidth, 2.1f * 0.5f);
}

TEST_F(ConfigCognitionLoaderTest, KickParametersFollowTheRobotType)
{
  robotInput().robotType = 2;
  start();
  // Only kick 4 may come through. Kick 6 has an angle but is not enabled, and 1 and 14 are enabled
  // but are not kick numbers the loader takes.
  harness->writeFile("config/SkillKickParameters.2.cfg", "kick4_enabled=1\nkick4_angle=0.5\nkick6_angle=0.7\n"
                                                         "kick1_enabled=1\nkick14_enabled=1\n");
  harness->writeFile("config/SkillKickParameters.0.cfg", "kick2_enabled=1\nkick4_enabled=1\nkick4_dist=0.2\n");
  ASSERT_TRUE(init());
  run();
  const SkillKickParameters& parameters = get<SkillKickParameters>();
  ASSERT_EQ(parameters.kicks.size(), 1u);
  const KickParameters& kick = parameters.kicks.at(4);
  EXPECT_EQ(kick.angle, 0.5);
  // From here on the values are defaults, because the file gives kick 4 nothing but its angle.
  EXPECT_TRUE(kick.kickWithLeft);
  EXPECT_EQ(kick.foot.x, 0.09);
  EXPECT_EQ(kick.foot.y, 0.07);
  EXPECT_EQ(kick.footDistMax, 0.08);
  EXPECT_EQ(kick.approachSpeed, 1.0);
  EXPECT_EQ(kick.dist, 0.05);
  EXPECT_EQ(kick.distAngleStart, 0.39269908169872414);
  EXPECT_EQ(kick.distAngleFactor, 0.15);
  EXPECT_EQ(kick.distMax, 0.3);
  EXPECT_EQ(kick.waitBeforeKick, 0.);

  // The same type again: nothing is read, even after an edit.
  harness->writeFile("config/SkillKickParameters.2.cfg", "kick4_enabled=1\nkick4_angle=0.9\n");
  run();
  EXPECT_EQ(parameters.kicks.at(4).angle, 0.5);

  // Another type: its enabled kicks overwrite, the others stay.
  robotInput().robotType = 0;
  run();
  ASSERT_EQ(parameters.kicks.size(), 2u);
  EXPECT_EQ(parameters.kicks.at(4).dist, 0.2);
  // The type 0 file sets no angle for kick 4, so it gets the default 0.1 and not the 0.5 loaded
  // before. An enabled kick is replaced as a whole, not merged key by key.
  EXPECT_EQ(parameters.kicks.at(4).angle, 0.1);
  EXPECT_EQ(parameters.kicks.at(2).angle, 0.1);
  // Not opened again: neither sorted nor given the missing keys.
  EXPECT_EQ(harness->readFile("config/SkillKickParameters.2.cfg"), "kick4_enabled=1\nkick4_angle=0.9\n");
}

// With no provider of SimsparkInfo there is no robot type to choose by, so the file name without a
// number is used, and only once.
TEST_F(ConfigCognitionLoaderTest, WithoutServerConnectionKicksAreReadOnceFromTheGeneralFile)
{
  start(false);
  harness->writeFile("config/SkillKickParameters.cfg", "kick13_enabled=1\nkick13_kickWithLeft=0\n");
  ASSERT_TRUE(init());
  run();
  const SkillKickParameters& parameters = get<SkillKickParameters>();
  ASSERT_EQ(parameters.kicks.size(), 1u);
  // The default is true, so false proves that the key was read from this file.
  EXPECT_FALSE(parameters.kicks.at(13).kickWithLeft);
  harness->writeFile("config/SkillKickParameters.cfg", "kick12_enabled=1\n");
  run(3);
  // Kick 12 was enabled in the edited file but does not appear, even after three more cycles.
  EXPECT_EQ(parameters.kicks.size(), 1u);
  EXPECT_FALSE(harness->fileExists("config/SkillKickParameters.0.cfg"));
}

TEST_F(ConfigCognitionLoaderTest, ShippedFieldFileIsTheSimulatorsField)
{
  const std::string shipped = shippedFile("FieldDimensions.cfg");
  start();
  harness->writeFile("config/FieldDimensions.cfg", shipped);
  ASSERT_TRUE(init());
  run();
  const FieldDimensions& field = get<FieldDimensions>();
  EXPECT_EQ(field.fieldLength, 30.f);
  EXPECT_EQ(field.fieldWidth, 20.f);
  EXPECT_EQ(field.goalWidth, 2.1f);
  EXPECT_GT(field.ballRadius, 0.f);
  EXPECT_GT(field.centerCircleRadius, 0.f);
  EXPECT_GT(field.penaltyAreaWidth, field.goalWidth);
  // Compared as a whole text, so the shipped file must hold every key in the order and number
  // format the loader writes.
  EXPECT_EQ(harness->readFile("config/FieldDimensions.cfg"), shipped); // complete: no key added
}

TEST_F(ConfigCognitionLoaderTest, ShippedKickApproachesEndWithinTheKicksReach)
{
  // The approach ends with the ball `dist` beyond the foot point, and the kick
  // starts only with the ball within `footDistMax` of it. A stop on the edge of
  // that reach left the striker stepping beside the ball for seconds: the walk
  // settles a few millimetres off its target.
  constexpr double settleMargin = 0.004;
  for(int type = 0; type <= 4; ++type)
  {
    SCOPED_TRACE("robot type " + std::to_string(type));
    const std::string name = "SkillKickParameters." + std::to_string(type) + ".cfg";
    const std::string shipped = shippedFile(name);
    // Catches a missing shipped file here, before the kick loop could pass without checking
    // anything.
    ASSERT_FALSE(shipped.empty());
    robotInput().robotType = type;
    // A new harness for each type: within one, kicks of an earlier type would stay in the map and
    // be checked again under the wrong type.
    start();
    harness->writeFile("config/" + name, shipped);
    ASSERT_TRUE(init());
    run();
    const SkillKickParameters& parameters = get<SkillKickParameters>();
    EXPECT_FALSE(parameters.kicks.empty());
    // dist may be negative, hence the absolute value. The default kick passes with 0.05 + 0.004 =
    // 0.054 against 0.08; a dist of 0.08 would fail.
    for(const auto& [number, kick] : parameters.kicks)
      EXPECT_LE(std::abs(kick.dist) + settleMargin, kick.footDistMax) << "kick " << number;
  }
}

TEST(ConfigRepresentations, ColorConfigurationTravelsOnlyTheBallThresholds)
{
  ColorConfiguration colors;
  colors.colors[ColorConfiguration::ball].threshold.cb = 40;
  // 86 serves as a marker. It must not turn up in the text, which shows that colours outside the
  // ball thresholds are left out.
  colors.colors[ColorConfiguration::field].color.y = 86;
  std::string text;
  {
    // The inner block destroys both streams before the text is looked at, so nothing can still be
    // held back in them.
    StringStream stream(text);
    OutStream out(stream, false);
    colors.serialize(nullptr, &out);
  }
  // Position 0 means that the text begins with the ball's threshold; nothing is written before it.
  EXPECT_EQ(text.find("[ball.threshold.y]"), 0u) << text;
  EXPECT_NE(text.find("[ball.threshold.cr]"), std::string::npos) << text;
  EXPECT_EQ(text.find("86"), std::string::npos) << text;
  EXPECT_EQ(text.find("loaded"), std::string::npos) << text;
}

TEST(ConfigRepresentations, KickParametersSurviveABinaryCopy)
{
  SkillKickParameters source;
  source.valid = true;
  source.kicks[4].angle = 0.5;
  source.kicks[4].foot = Vector2<>(0.1, -0.2);
  source.kicks[13].kickWithLeft = true;
  char buffer[4096];
  const int written = source.writeToBufferChecked(buffer, sizeof(buffer));
  ASSERT_GT(written, 0);
  SkillKickParameters copy;
  copy.kicks[7].dist = 1.; // replaced by what arrives
  // The return value is the number of bytes consumed. It has to equal the number written, or the
  // two directions disagree about the layout.
  EXPECT_EQ(copy.readFromBufferChecked(buffer, written), written);
  EXPECT_TRUE(copy.valid);
  // Kicks 4 and 13 only: reading clears the map first, so kick 7 is gone.
  ASSERT_EQ(copy.kicks.size(), 2u);
  EXPECT_EQ(copy.kicks.at(4).angle, 0.5);
  EXPECT_EQ(copy.kicks.at(4).foot.y, -0.2);
  EXPECT_TRUE(copy.kicks.at(13).kickWithLeft);
  // A truncated copy fails instead of reading past its end.
  SkillKickParameters partial;
  EXPECT_EQ(partial.readFromBufferChecked(buffer, written / 2), -1);
}
