// The walk-state estimator: its delay file, restarts while it cannot follow
// the walk, and the particle filter on a standing robot with a fixed seed.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkModelInputs.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/WalkStateEstimator3.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"

using testsupport::ModuleHarness;

namespace
{
class WalkStateEstimatorTest : public testing::Test
{
protected:
  /**
   * The estimator on a standing robot, with the walk representations it reads
   * by name or without them; `feedMore` changes the fed values before init.
   */
  void start(bool withWalkRepresentations = true, const std::function<void()>& feedMore = {})
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig({"WalkStateEstimator3 WalkStatePercept"}));
    walkmodeltest::feedStanding<FrameInfo, FSRData, SensorData, GroundContactState, FKModel, TorsoPose, TorsoAngles,
                                MotionSelection, PlayerInfo>(*harness);
    harness->set<WalkModelRep>().model = &model;
    if(withWalkRepresentations)
      walkmodeltest::feedStanding<CurrentWalkState, CurrentWalkAction, PredictedWalkState>(*harness);
    if(feedMore)
      feedMore();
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
  void walkInPlace()
  {
    CurrentWalkAction& action = harness->fed<CurrentWalkAction>();
    action.active = true;
    action.walkAction.setDoubleSupport(Vector2<>(), 0.2);
  }

  WalkModel model;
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
    void (*change)(ModuleHarness&);
  } cases[] = {
    {"inactive action", [](ModuleHarness& h) { h.fed<CurrentWalkAction>().active = false; }},
    {"no ground contact", [](ModuleHarness& h) { h.fed<GroundContactState>().contact = false; }},
    {"tilted", [](ModuleHarness& h) { h.fed<TorsoAngles>().angleX = 0.8000001; }},
    {"simulation settling", [](ModuleHarness& h) { h.fed<PredictedWalkState>().waiting = true; }},
  };
  for(const Case& c : cases)
  {
    start(true, [&] {
      walkInPlace();
      c.change(*harness);
    });
    harness->runCycles(5);
    EXPECT_EQ(percept().weightSum, 30.) << c.name; // freshly reset particles weigh 1 each
  }
  // 0.8 rad still filters: the weights are densities then, not 1.
  start(true, [&] {
    walkInPlace();
    harness->fed<TorsoAngles>().angleX = 0.8;
  });
  harness->runCycles(5);
  EXPECT_NE(percept().weightSum, 30.);
}

TEST_F(WalkStateEstimatorTest, RunsWithoutTheWalkRepresentationsItReadsByName)
{
  start(false);
  harness->runCycles(5);
  EXPECT_EQ(percept().weightSum, 30.);
  EXPECT_EQ(percept().supportLeg, 0); // the default action's support leg
}

TEST_F(WalkStateEstimatorTest, FilterOnAStandingRobotIsReproducibleFromItsSeed)
{
  auto run = [&] {
    std::srand(4711);
    start(true, [&] {
      walkInPlace();
      harness->fed<CurrentWalkAction>().active = false; // fills the action history first
      harness->fed<FKModel>().centerOfMass = Vector3<>(0.005, 0., 0.); // over the model's centre of mass: no fall either way
    });
    harness->runCycles(20);
    harness->fed<CurrentWalkAction>().active = true;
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
