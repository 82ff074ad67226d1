// The walk statistics ring and log, and the walk calibrator on the chest button.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "math/Common.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/walk/WalkCalibrator.h"
#include "modules/walk/WalkLog.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "support/ModuleHarness.h"
#include "support/WalkFeeds.h"

using testsupport::ModuleHarness;
using walktest::Fed;
using walktest::WalkHarness;

TEST(StatRingTest, MeanAndSampleDeviationOverTheNewestValues)
{
  StatRing<3> ring;
  char text[32];
  std::snprintf(text, sizeof(text), "%2.0lf", ring.standardDeviation());
  EXPECT_STREQ(text, "-0"); // empty: the root of a negative zero
  EXPECT_EQ(ring.mean(), 0.);
  ring.add(4.);
  EXPECT_TRUE(std::isnan(ring.standardDeviation()));
  for(double v : {1., 2., 3., 4.}) // 4 and 1 drop out of the capacity 3
    ring.add(v);
  EXPECT_DOUBLE_EQ(ring.mean(), 3.);
  EXPECT_DOUBLE_EQ(ring.standardDeviation(), 1.);
  ring.clear();
  EXPECT_EQ(ring.getNumberOfEntries(), 0);
  EXPECT_EQ(ring.mean(), 0.);
}

namespace
{
  class WalkLogTest : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      harness = std::make_unique<WalkHarness>(
        Fed<FrameInfo, JointData, TorsoAngles, Groundtruth, Odometry, MotionRequest, WalkStatePercept,
            CurrentWalkState, CurrentWalkAction, WalkingEngineOutput>(),
        std::vector<std::string>{"WalkLog"});
      ASSERT_TRUE(harness->init());
      harness->fed<WalkingEngineOutput>().active = true;
      harness->fed<FrameInfo>().frameNumber = 1;
    }

    /** One step of `cycles` cycles on `support` whose predicted end misses the reached swing foot x by `missX`. */
    std::string step(int support, int cycles, double missX)
    {
      std::string out;
      CurrentWalkAction& action = harness->fed<CurrentWalkAction>();
      action.walkAction.setStep(support, Vector2<>(0.05, support == 0 ? -0.1 : 0.1), Vector2<>(), 0.2, 0.);
      action.endState.feet[1 - support].translation.x = missX;
      for(int i = 0; i < cycles; ++i)
      {
        action.timeActionRunning = 0.02 * i;
        action.walkAction.swingTarget.x = 0.05 + 0.001 * i; // the target moves 1 mm per cycle
        out += ModuleHarness::captureOutput([&] { harness->runCycles(1); });
        harness->tick();
      }
      return out;
    }

    std::unique_ptr<WalkHarness> harness;
  };

  int countNumbers(const std::string& line)
  {
    std::istringstream in(line);
    std::string word;
    int numbers = 0;
    while(in >> word)
    {
      char* end = nullptr;
      std::strtod(word.c_str(), &end);
      numbers += end != word.c_str() && *end == '\0';
    }
    return numbers;
  }
}

TEST_F(WalkLogTest, OneLineEvery500FramesAfter500CyclesAnd30Steps)
{
  std::remove(WalkLog::fileName);
  harness->module<WalkLog>()->init(); // the separator, as at every start
  std::string out;
  for(int s = 0; s < 30; ++s)
    out += step(s % 2, 10, 0.01);
  // 300 cycles and 29 completed steps: nothing yet.
  EXPECT_EQ(out.find("WalkLog "), std::string::npos);
  for(int s = 30; s < 52; ++s)
    out += step(s % 2, 10, 0.01);
  // The 500th logged cycle is frame 500, after 49 completed steps.
  const std::size_t at = out.find("WalkLog ");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string line = out.substr(at, out.find('\n', at) - at);
  EXPECT_EQ(out.find("WalkLog ", at + 1), std::string::npos);
  EXPECT_EQ(countNumbers(line), 29) << line;
  // Step duration 0.2 s; the target shift x averages 4.5 mm (0 to 9 mm over each step); the
  // swing foot ended 10 mm short of the prediction in every step.
  EXPECT_NE(line.find("step t 0.2000 0.0000 x  4.5 2.9"), std::string::npos) << line;
  EXPECT_NE(line.find("pred 10.0  0.0 10.0"), std::string::npos) << line;
  // Appended after the separator, stamped 499 cycles after 10 s (other runs may append too).
  std::ifstream in(WalkLog::fileName);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file.find("-------------------------------\n"), 0u) << file;
  EXPECT_NE(file.find("\n19980 " + line + "\n"), std::string::npos) << file;
}

TEST_F(WalkLogTest, InactiveClearsStandingOnlyForgetsTheStepAndRightStepsAreMirrored)
{
  WalkLog& log = *harness->module<WalkLog>();
  step(1, 5, 0.);
  harness->fed<WalkingEngineOutput>().standing = true;
  harness->runCycles(1);
  harness->fed<WalkingEngineOutput>().standing = false;
  // A right-support step: a target moving to -y shows as a positive shift.
  CurrentWalkAction& action = harness->fed<CurrentWalkAction>();
  action.walkAction.setStep(1, Vector2<>(0., 0.1), Vector2<>(), 0.2, 0.);
  action.timeActionRunning = 0.;
  harness->runCycles(1);
  action.timeActionRunning = 0.02;
  action.walkAction.swingTarget.y = 0.098;
  harness->runCycles(1);
  char line[512];
  log.formatLine(line, sizeof(line));
  EXPECT_NE(std::string(line).find("y  0.3 0.8"), std::string::npos) << line; // shifts 0,0,0,0,0,0,2 mm
  EXPECT_NE(std::string(line).find("pred  0.0 -0.0  0.0"), std::string::npos) << line; // no step completed: standing forgot it

  harness->fed<WalkingEngineOutput>().active = false;
  harness->runCycles(1);
  log.formatLine(line, sizeof(line));
  EXPECT_EQ(std::string(line).find("WalkLog 0.00 0.00 0.00 0.00   0  0 torso x  0.000 -0.000"), 0u) << line;

  harness->fed<WalkingEngineOutput>().active = true;
  action.walkAction.supportLeg = 2;
  const std::string out = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  EXPECT_EQ(out, "WalkLog  sup >= 2. Bug?\n");
}

namespace
{
  class WalkCalibratorTest : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      harness = std::make_unique<WalkHarness>(
        Fed<FrameInfo, PlayerInfo, LinePercept, Odometry, TorsoAngles, ButtonState, MotionRequest,
            WalkingEngineOutput>(),
        std::vector<std::string>{"WalkCalibrator WalkCorrection", "WalkCalibrator SkillRequest",
                                 "WalkCalibrator HeadMotionRequest"});
      harness->fed<TorsoAngles>().calibrated = true;
    }

    std::string run(int cycles = 1)
    {
      return ModuleHarness::captureOutput([&] {
        for(int i = 0; i < cycles; ++i)
        {
          harness->runCycles(1);
          harness->tick();
        }
      });
    }

    /** Holds the chest button until the state changes; the output. */
    std::string press()
    {
      const WalkCalibrator::CalibrationState before = calibrator().getState();
      harness->fed<ButtonState>().chest = true;
      std::string out;
      for(int i = 0; i < 200 && calibrator().getState() == before; ++i)
        out += run();
      harness->fed<ButtonState>().chest = false;
      return out;
    }

    void seeLine(float alpha, float d)
    {
      LinePercept::Line line;
      line.alpha = alpha;
      line.d = d;
      harness->fed<LinePercept>().lines = {line};
    }

    WalkCalibrator& calibrator() { return *harness->module<WalkCalibrator>(); }
    std::unique_ptr<WalkHarness> harness;
  };
}

TEST_F(WalkCalibratorTest, FirstCycleCommandsDeadAndHeadAndPressesNeedTwoSeconds)
{
  ASSERT_TRUE(harness->init());
  run();
  EXPECT_EQ(harness->get<SkillRequest>()->skill, SkillRequest::none);
  EXPECT_EQ(harness->get<SkillRequest>()->motionRequest.motion, MotionId::DEAD);
  EXPECT_EQ(harness->get<HeadMotionRequest>()->pan, 0.);
  EXPECT_EQ(harness->get<HeadMotionRequest>()->tilt, -0.15);

  // stateSince is 0 and the clock is at 10 s: the first press counts at once.
  harness->fed<ButtonState>().chest = true;
  EXPECT_EQ(run(), "WalkCalibration  state = INIT\nreference line  distance -1.000000  alpha 0.000000  d 0.000000\n");
  // Held on: nothing for 2000 ms (100 cycles), then the next change.
  harness->fed<LinePercept>().lines.clear();
  int cycles = 0;
  while(calibrator().getState() == WalkCalibrator::INIT && cycles < 200)
  {
    run();
    ++cycles;
  }
  EXPECT_EQ(cycles, 101);
  // No reference line was ever seen: the press gives up instead of staying in INIT.
  EXPECT_EQ(calibrator().getState(), WalkCalibrator::DEAD);
}

TEST_F(WalkCalibratorTest, ReferenceLineResetPositionWalkAndCorrections)
{
  harness->writeFile("config/WalkCalibrator.cfg", "nao6_rotationFactor=0.001\n");
  ASSERT_TRUE(harness->init());
  run();
  seeLine(static_cast<float>(pi - 0.01), -300.f); // folded: alpha -0.01, the line 300 mm away
  press();
  EXPECT_EQ(calibrator().getReferenceLine().alpha, 0.f);
  EXPECT_EQ(calibrator().getReferenceLine().d, -200.f);
  EXPECT_EQ(press(), "WalkCalibration  state = RESETPOS\n");
  run();
  // Tracked at alpha -0.01 and d -300: walk sideways towards the reference distance.
  const Pose2D request = harness->get<SkillRequest>()->motionRequest.walkRequest;
  EXPECT_NEAR(request.rotation, -0.005, 1e-6);
  EXPECT_NEAR(request.translation.y, 100. * std::cos(-0.01), 1e-3);
  EXPECT_NEAR(request.translation.x, -100. * std::sin(-0.01), 1e-3);

  seeLine(0.f, -200.f);
  EXPECT_EQ(run(), "WalkCalibration  state = WALK\n");
  run();
  const Pose2D walk = harness->get<SkillRequest>()->motionRequest.walkRequest;
  EXPECT_EQ(walk.rotation, 0.);
  EXPECT_EQ(walk.translation.x, 100.);
  EXPECT_EQ(walk.translation.y, 0.);

  // rotationFactor 0.001 at a measured 250 mm/s: 0.1 rad/s.
  harness->fed<WalkingEngineOutput>().speed = Pose2D(0., 250., 0.);
  run();
  EXPECT_NEAR(harness->get<WalkCorrection>()->rotationCorrection, 0.1, 1e-12);
}

TEST_F(WalkCalibratorTest, TwoGoodLegsConvergeAndSaveTheFactors)
{
  harness->writeFile("config/WalkCalibrator.cfg", "nao6_odometryRotationFactor=0.002\nnao6_rotationFactor=0.001\n");
  ASSERT_TRUE(harness->init());
  run();
  seeLine(0.f, 200.f);
  press();
  press();
  std::string out;
  for(int leg = 0; leg < 2; ++leg)
  {
    // Aligned: the leg starts; walk a metre along the line, then turn about.
    for(int i = 0; i < 5 && calibrator().getState() != WalkCalibrator::WALK; ++i)
      out += run();
    ASSERT_EQ(calibrator().getState(), WalkCalibrator::WALK) << out;
    for(int i = 0; i < 60 && calibrator().getState() == WalkCalibrator::WALK; ++i)
    {
      Pose2D& o = harness->fed<Odometry>().pose;
      o.translation += Vector2<>(std::cos(o.rotation), std::sin(o.rotation)) * 0.02;
      out += run();
    }
    // The line now lies on the other side.
    seeLine(0.f, calibrator().getTrackedLine().d);
    if(leg == 0)
    {
      ASSERT_EQ(calibrator().getState(), WalkCalibrator::TURN180) << out;
      for(int i = 0; i < 40 && calibrator().getState() == WalkCalibrator::TURN180; ++i)
      {
        harness->fed<Odometry>().pose.rotation += 0.1;
        out += run();
      }
    }
  }
  EXPECT_EQ(calibrator().getState(), WalkCalibrator::DEAD) << out;
  EXPECT_NE(out.find("DONE  rotationFactor = 0.001000   odometryRotationFactor = 0.002000\n"), std::string::npos)
    << out;
  const std::string saved = harness->readFile("config/WalkCalibrator.cfg");
  EXPECT_NE(saved.find("nao6_rotationFactor=0.001"), std::string::npos) << saved;
  EXPECT_NE(saved.find("nao6_odometryRotationFactor=0.002"), std::string::npos) << saved;
}

TEST(WalkCalibratorAngles, FoldLineAngleKeepsTheNormalUpToItsSign)
{
  const struct
  {
    double in, out;
  } cases[] = {{0.3, 0.3}, {pi - 0.1, -0.1}, {-pi + 0.1, 0.1}, {2. * pi + 0.2, 0.2}, {pi / 2., pi / 2.}};
  for(const auto& c : cases)
    EXPECT_NEAR(WalkCalibrator::foldLineAngle(c.in), c.out, 1e-12) << c.in;
}
