// The walk-state estimator: its delay file, restarts while it cannot follow
// the walk, and the particle filter on a standing robot with a fixed seed.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkModelTestInputs.h"
#include "modules/walk/WalkStateEstimator3.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
const std::string inputsOnly = testsupport::mainProcessConfig(
  {"WalkModelTestInputs FrameInfo", "WalkModelTestInputs FSRData", "WalkModelTestInputs SensorData",
   "WalkModelTestInputs GroundContactState", "WalkModelTestInputs FKModel", "WalkModelTestInputs TorsoPose",
   "WalkModelTestInputs TorsoAngles", "WalkModelTestInputs WalkModelRep", "WalkModelTestInputs MotionSelection",
   "WalkModelTestInputs PlayerInfo"});
const std::string withWalkRepresentations = inputsOnly + "WalkModelTestInputs CurrentWalkState\n"
                                                         "WalkModelTestInputs CurrentWalkAction\n"
                                                         "WalkModelTestInputs PredictedWalkState\n";
const std::string estimator = "WalkStateEstimator3 WalkStatePercept\n";

class WalkStateEstimatorTest : public testing::Test
{
protected:
  void SetUp() override { walkmodeltest::reset(); }

  void start(const std::string& configuration = withWalkRepresentations + estimator)
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(configuration);
    std::filesystem::create_directories(harness->workDir() + "/misc");
    if(!delayFile.empty())
      harness->writeFile("misc/WalkStateEstimator3.txt", delayFile);
    // Modules start with their first cycle.
    output = ModuleHarness::captureOutput([&] {
      ASSERT_TRUE(harness->init());
      harness->runCycles(1);
    });
  }
  /** Stops the module and returns the delay file it wrote. */
  std::string stop()
  {
    harness->stop();
    return harness->readFile("misc/WalkStateEstimator3.txt");
  }

  const WalkStatePercept& percept() const { return *harness->get<WalkStatePercept>(); }
  const WalkStateEstimator3& module() const { return *harness->module<WalkStateEstimator3>(); }

  /** A robot walking in place in double support: feet still, action active. */
  static void walkInPlace()
  {
    walkmodeltest::Inputs& in = walkmodeltest::inputs();
    in.currentWalkAction.active = true;
    in.currentWalkAction.walkAction.setDoubleSupport(Vector2<>(), 0.2);
  }

  std::string delayFile;
  std::string output;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(WalkStateEstimatorTest, DelayFileIsWrittenWithTheDefaultWhenMissing)
{
  start();
  harness->runCycles(3);
  EXPECT_EQ(percept().actionDelay, 7.);
  EXPECT_DOUBLE_EQ(percept().actionDelayTime, 0.14);
  EXPECT_EQ(stop(), "7");
}

TEST_F(WalkStateEstimatorTest, DelayFromTheFileStartsEveryParticleAndIsClampedToTheHistory)
{
  struct Case
  {
    const char* file;
    int delay;
    bool message;
  } cases[] = {{"12", 12, false}, {"25", 19, true}, {"-3", 4, true}, {"junk", 7, false}};
  for(const Case& c : cases)
  {
    delayFile = c.file;
    start();
    EXPECT_EQ(output.find("misc/WalkStateEstimator3.txt") != std::string::npos, c.message) << c.file << output;
    for(int i = 0; i < WalkStateEstimator3::numParticles; ++i)
      EXPECT_EQ(module().particle(i).actionDelay, c.delay) << c.file;
    EXPECT_EQ(stop(), std::to_string(c.delay)) << c.file;
  }
}

TEST_F(WalkStateEstimatorTest, RestartsEveryCycleItCannotFollowTheWalk)
{
  struct Case
  {
    const char* name;
    void (*change)(walkmodeltest::Inputs&);
  } cases[] = {
    {"inactive action", [](walkmodeltest::Inputs& in) { in.currentWalkAction.active = false; }},
    {"no ground contact", [](walkmodeltest::Inputs& in) { in.groundContactState.contact = false; }},
    {"tilted", [](walkmodeltest::Inputs& in) { in.torsoAngles.angleX = 0.8000001; }},
    {"simulation settling", [](walkmodeltest::Inputs& in) { in.predictedWalkState.waiting = true; }},
  };
  for(const Case& c : cases)
  {
    walkmodeltest::reset();
    walkInPlace();
    c.change(walkmodeltest::inputs());
    start();
    harness->runCycles(5);
    EXPECT_EQ(percept().weightSum, 30.) << c.name; // freshly reset particles weigh 1 each
  }
  // 0.8 rad still filters: the weights are densities then, not 1.
  walkmodeltest::reset();
  walkInPlace();
  walkmodeltest::inputs().torsoAngles.angleX = 0.8;
  start();
  harness->runCycles(5);
  EXPECT_NE(percept().weightSum, 30.);
}

TEST_F(WalkStateEstimatorTest, RunsWithoutTheWalkRepresentationsItReadsByName)
{
  start(inputsOnly + estimator);
  harness->runCycles(5);
  EXPECT_EQ(percept().weightSum, 30.);
  EXPECT_EQ(percept().supportLeg, 0); // the default action's support leg
}

TEST_F(WalkStateEstimatorTest, FilterOnAStandingRobotIsReproducibleFromItsSeed)
{
  walkInPlace();
  walkmodeltest::Inputs& in = walkmodeltest::inputs();
  in.centerOfMass = Vector3<>(0.005, 0., 0.); // over the model's centre of mass: no fall either way
  auto run = [&] {
    std::srand(4711);
    in.currentWalkAction.active = false; // fills the action history first
    start();
    harness->runCycles(20);
    in.currentWalkAction.active = true;
    harness->runCycles(60);
    const WalkStatePercept copy = percept();
    stop();
    return copy;
  };
  const WalkStatePercept first = run();
  const WalkStatePercept second = run();
  EXPECT_EQ(first.comVelocity, second.comVelocity);
  EXPECT_EQ(first.feet[0].translation, second.feet[0].translation);
  EXPECT_EQ(first.weightSum, second.weightSum);

  // The feet as measured, around the centre of mass in the level frame.
  EXPECT_NEAR(first.feet[0].translation.x, -0.005, 1e-3);
  EXPECT_NEAR(first.feet[0].translation.y, 0.05, 1e-3);
  EXPECT_NEAR(first.feet[1].translation.y, -0.05, 1e-3);
  EXPECT_NEAR(first.feet[0].translation.z, -0.21, 1e-3);
  // Feet that do not move measure no velocity: the weighted particles agree.
  EXPECT_LT(first.comVelocity.abs(), 0.1);
  EXPECT_GT(first.weightSum, 30. * 1.);
  EXPECT_GE(first.actionDelay, 4.);
  EXPECT_LE(first.actionDelay, 19.);
  EXPECT_NEAR(first.torso.translation.x, -0.005, 1e-3);
  EXPECT_EQ(first.offset, Vector3<>());
}
