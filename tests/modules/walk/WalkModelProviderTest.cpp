// The walk model provider: its parameter file, the recorded walk data, the
// step keys, and the tuning rounds driven by a scripted optimiser.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WalkModelInputs.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/WalkDataFile.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/WalkModelProvider.h"
#include "modules/walk/WalkPrediction.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "tools/paramopt/ParamOpt.h"

using testsupport::ModuleHarness;

namespace
{
using P = WalkModelParameters;

std::vector<double> defaultValues()
{
  const P defaults;
  return std::vector<double>(defaults.values, defaults.values + P::count);
}

// What the scripted optimiser offers and what it was told.
struct Script
{
  std::vector<double> candidate = defaultValues();
  std::vector<double> best = candidate;
  double bestFitness = 0.001;
  int candidates = 0;        // nextCandidate calls
  int bestRequests = 0;      // getBestParameters calls
  int candidatesBeforeBest = -1;
  std::vector<double> fitness;
  std::vector<double> start; // start point of the newest optimiser
  int optimizers = 0;
  int invalidCandidates = 0; // the first ones offered are not a number
};
Script& script()
{
  static Script s;
  return s;
}

/** One generation is 20 candidates, as in CMA-ES with the provider's population. */
class ScriptedOptimizer : public ParamOpt
{
public:
  const double* nextCandidate() override
  {
    if(script().candidates++ < script().invalidCandidates)
    {
      invalid = script().candidate;
      invalid[P::divisorY] = 0.; // makes every y prediction a non-number
      return invalid.data();
    }
    return script().candidate.data();
  }
  void setFitness(double cost) override { script().fitness.push_back(cost); }
  double getBestFitness() override { return script().bestFitness; }
  const double* getBestParameters() override
  {
    if(script().bestRequests++ == 0)
      script().candidatesBeforeBest = script().candidates;
    return script().best.data();
  }
  int getGeneration() override { return script().candidates / 20; }

private:
  std::vector<double> invalid;
};

// Stored form of one walkdata.txt record, written at the offsets the reader takes them from.
void putDouble(unsigned char* at, double v) { std::memcpy(at, &v, sizeof(v)); }
void putPose(unsigned char* at, const Pose3D& pose)
{
  for(int c = 0; c < 3; ++c)
    for(int r = 0; r < 3; ++r)
      putDouble(at + 24 + 32 * c + 8 * r, pose.rotation.c[c][r]);
  putDouble(at + 120, pose.translation.x);
  putDouble(at + 128, pose.translation.y);
  putDouble(at + 136, pose.translation.z);
}
std::string encodeRecord(const WalkState& s, const WalkAction& a)
{
  std::string bytes(walkdata::recordSize, '\x5A'); // unread words and headers hold junk
  auto* b = reinterpret_cast<unsigned char*>(bytes.data());
  const std::int32_t support = s.supportLeg;
  std::memcpy(b, &support, 4);
  putPose(b + 8, s.feet[0]);
  putPose(b + 152, s.feet[1]);
  putDouble(b + 304, s.comVelocity.x);
  putDouble(b + 312, s.comVelocity.y);
  putDouble(b + 328, s.odometry.rotation);
  putDouble(b + 344, s.odometry.translation.x);
  putDouble(b + 352, s.odometry.translation.y);
  putDouble(b + 360, s.time);
  unsigned char* act = b + walkdata::recordActionOffset;
  const std::int32_t actionSupport = a.supportLeg;
  std::memcpy(act, &actionSupport, 4);
  putDouble(act + 8, a.duration);
  putDouble(act + 24, a.copOffset.x);
  putDouble(act + 32, a.copOffset.y);
  putDouble(act + 48, a.swingTarget.x);
  putDouble(act + 56, a.swingTarget.y);
  putDouble(act + 72, a.spare.x);
  putDouble(act + 80, a.spare.y);
  putDouble(act + 88, a.rotationRate);
  act[96] = a.kickStep ? 1 : 0;
  return bytes;
}

WalkState standing()
{
  WalkState s;
  s.feet[0].translation = Vector3<>(0., 0.05, -0.23);
  s.feet[1].translation = Vector3<>(0., -0.05, -0.23);
  return s;
}

/**
 * Samples every 20 ms of double-support stretches of one second as `truth`
 * predicts them from a standing start: an exact fit for those parameters.
 * The clock starts again with each stretch, so each is a segment of its own.
 */
std::string recordedStretch(int count, const WalkModelParameters& truth)
{
  WalkAction a;
  a.setDoubleSupport(Vector2<>(0.01, 0.), 0.2);
  const WalkState start = standing();
  std::string file;
  for(int i = 0; i < count; ++i)
    file += encodeRecord(predictWalkState(a, start, truth, 0.02 * (i % 50)), a);
  return file;
}

std::string parameterBytes(const WalkModelParameters& p)
{
  return std::string(reinterpret_cast<const char*>(p.values), sizeof(double) * P::count);
}

class WalkModelProviderTest : public testing::Test
{
protected:
  void SetUp() override
  {
    script() = Script();
    WalkModelProvider::setOptimizerFactory([](int dimension, int population, const double* start, const double*) {
      EXPECT_EQ(dimension, P::count);
      EXPECT_EQ(population, 20);
      script().start.assign(start, start + dimension);
      ++script().optimizers;
      return std::make_shared<ScriptedOptimizer>();
    });
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>(testsupport::mainProcessConfig({"WalkModelProvider WalkModelRep"}));
    walkmodeltest::feedStanding<FrameInfo, GroundContactState, FSRData, ForceData, SensorData, FKModel,
                                CurrentWalkState, CurrentWalkAction>(*harness);
  }
  void TearDown() override { WalkModelProvider::setOptimizerFactory(nullptr); }

  /** Starts the provider and runs one cycle; returns what it printed. */
  std::string start()
  {
    return ModuleHarness::captureOutput([&] {
      EXPECT_TRUE(harness->init());
      harness->runCycles(1);
    });
  }

  WalkModelProvider& provider() const { return *harness->module<WalkModelProvider>(); }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(WalkModelProviderTest, RestoresTheParameterFileAndWritesTheModelBackAtShutdown)
{
  WalkModelParameters stored;
  stored[P::comOffsetX] = -0.01;
  stored[P::pivotScaleX] = 1.2;
  harness->writeFile("misc/WalkModelProvider.txt", parameterBytes(stored));
  const std::string out = start();
  EXPECT_NE(out.find("Restored model parameters:  -0.010000 0.000000 0.000000 0.000000 0.000000 0.000000 1.200000 "
                     "1.000000 1.000000 1.000000 1.000000 1.000000\n"),
            std::string::npos)
    << out;
  const WalkModel& model = provider().getModel();
  EXPECT_EQ(model.parameters[P::pivotScaleX], 1.2);
  EXPECT_EQ(model.simulationParameters[P::comOffsetX], -0.01); // only the first value
  EXPECT_EQ(model.simulationParameters[P::pivotScaleX], 1.);
  EXPECT_EQ(harness->get<WalkModelRep>()->model, &model);
  EXPECT_EQ(script().start[P::comOffsetX], -0.005) << "the first optimiser starts from the defaults";
  harness->stop();
  EXPECT_EQ(harness->readFile("misc/WalkModelProvider.txt"), parameterBytes(stored));
}

TEST_F(WalkModelProviderTest, AShortParameterFileRestoresNothingAndGetsTheModelAtShutdown)
{
  harness->writeFile("misc/WalkModelProvider.txt", std::string(95, '\x11'));
  const std::string out = start();
  EXPECT_EQ(out.find("Restored"), std::string::npos) << out;
  EXPECT_EQ(provider().getModel().parameters[P::comOffsetX], -0.005);
  harness->stop();
  EXPECT_EQ(harness->readFile("misc/WalkModelProvider.txt"), parameterBytes(WalkModelParameters()));
}

TEST_F(WalkModelProviderTest, RecordedDataAreCountedRatedAndTunedOnAtStart)
{
  harness->writeFile("walkdata.txt", recordedStretch(3, WalkModelParameters()) + std::string(100, '\x01'));
  const std::string out = start();
  EXPECT_NE(out.find("model opt  walk data from file: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("model opt  default params error: 0.000000\n"), std::string::npos) << out;
  EXPECT_EQ(script().bestRequests, 1) << "one whole round";
  EXPECT_EQ(provider().samplesInBuffer(), 0) << "the round discards the recorded samples";
  EXPECT_EQ(provider().getPhase(), 0);
  EXPECT_EQ(script().optimizers, 2) << "a new optimiser after the round";
}

TEST_F(WalkModelProviderTest, OneRecordIsTooFewToTuneOnAndDoesNotHang)
{
  harness->writeFile("walkdata.txt", recordedStretch(1, WalkModelParameters()));
  const std::string out = start();
  EXPECT_NE(out.find("model opt  walk data from file: 1\n"), std::string::npos) << out;
  EXPECT_EQ(script().candidates, 0);
  const WalkModel& model = provider().getModel();
  for(int i = 0; i < P::count; ++i)
    EXPECT_EQ(model.simulationParameters[i], model.parameters[i]);
}

TEST_F(WalkModelProviderTest, ARoundRatesMoreThanAHundredGenerationsThenAdoptsTheClampedBest)
{
  // The recorded stretch is what the best vector predicts exactly, so it beats the defaults.
  const double best[P::count] = {0.05, 0.02, 0.1, -0.1, 0.5, 0.01, 1., 1., 1., 1., 1., 1.};
  WalkModelParameters truth;
  for(int i = 0; i < P::count; ++i)
    truth[i] = best[i];
  script().best.assign(best, best + P::count);
  harness->writeFile("walkdata.txt", recordedStretch(50, truth));
  const std::string out = start();

  // Generation g is read before each candidate; the step that read 101 is the last one of phase 0.
  EXPECT_EQ(script().candidatesBeforeBest, 101 * 20 + 1);
  EXPECT_EQ(script().fitness.size(), 101u * 20 + 1);
  EXPECT_NE(out.find("model opt  ########## better model  0.050000  0.020000  0.100000  -0.100000  0.500000  "
                     "0.010000  1.000000  1.000000  1.000000  1.000000  \n"),
            std::string::npos)
    << out;
  EXPECT_NE(out.find("new err 0.000000\n"), std::string::npos) << out;
  const double adopted[P::count] = {0.03, 0.01, 0.05, -0.05, 0.5, 0.005, 1., 1., 1., 1., 1., 1.};
  const WalkModel& model = provider().getModel();
  for(int i = 0; i < P::count; ++i)
  {
    EXPECT_DOUBLE_EQ(model.parameters[i], adopted[i]) << i;
    EXPECT_DOUBLE_EQ(model.simulationParameters[i], adopted[i]) << i; // the start-up copies all twelve
  }
  EXPECT_DOUBLE_EQ(script().start[P::comOffsetX], 0.03) << "the next round starts from the adopted model";
}

TEST_F(WalkModelProviderTest, NothingIsAdoptedUnlessTheBestCostIsBelowOnePercent)
{
  const double best[P::count] = {0.02, 0., 0., 0., 0., 0., 1., 1., 1., 1., 1., 1.};
  WalkModelParameters truth;
  for(int i = 0; i < P::count; ++i)
    truth[i] = best[i];
  script().best.assign(best, best + P::count);
  script().bestFitness = 0.02;
  harness->writeFile("walkdata.txt", recordedStretch(50, truth));
  const std::string out = start();
  EXPECT_EQ(out.find("better model"), std::string::npos) << out;
  EXPECT_EQ(provider().getModel().parameters[P::comOffsetX], -0.005);
}

TEST_F(WalkModelProviderTest, ACandidateThatIsNotANumberIsRatedWithALargeFiniteCost)
{
  script().invalidCandidates = 1;
  harness->writeFile("walkdata.txt", recordedStretch(5, WalkModelParameters()));
  start();
  ASSERT_GE(script().fitness.size(), 2u);
  EXPECT_EQ(script().fitness[0], WalkModelProvider::invalidCandidateCost);
  EXPECT_EQ(script().fitness[1], 0.) << "the next candidate is a new one";
  EXPECT_EQ(script().bestRequests, 1) << "the round still ends";
}

TEST_F(WalkModelProviderTest, TheErrorVisitsEveryOtherSampleFromTheOldestAndNeverTheNewest)
{
  harness->writeFile("walkdata.txt", recordedStretch(5000, WalkModelParameters()) +
                                       recordedStretch(1, WalkModelParameters()));
  const std::string out = start();
  EXPECT_NE(out.find("model opt  walk data from file: 5001\n"), std::string::npos);
  EXPECT_NE(out.find("buffer: 5000 \n"), std::string::npos) << "the oldest sample is overwritten";
  EXPECT_EQ(provider().lastVisited(), 2500);
}

TEST_F(WalkModelProviderTest, ATimestepLongerThanTheStrideVisitsEverySample)
{
  harness->writeFile("config/Walk.cfg", "timestep=0.06\n");
  harness->writeFile("walkdata.txt", recordedStretch(7, WalkModelParameters()));
  start();
  EXPECT_EQ(provider().lastVisited(), 6);
}

TEST_F(WalkModelProviderTest, SegmentsEndAtAGapOrANegativeStepAndRestartAtASupportChange)
{
  // Five samples: the error visits the first, the third and the fifth (the newest never).
  struct Case
  {
    const char* name;
    double third;       // time of the third sample (s); the first is at 0
    int thirdSupport;   // support leg of the third sample's action
    int segments;
  } cases[] = {{"gap of exactly 6 timesteps", 0.12, 2, 1},
               {"longer gap", 0.13, 2, 2},
               {"clock going back", -0.02, 2, 2},
               {"support change", 0.04, 0, 1}};
  for(const Case& c : cases)
  {
    SetUp();
    std::string file;
    for(int i = 0; i < 5; ++i)
    {
      WalkState s = standing();
      s.time = i == 2 ? c.third : i == 0 ? 0. : 1.;
      WalkAction a;
      a.setDoubleSupport(Vector2<>(), 0.2);
      if(i == 2)
        a.supportLeg = c.thirdSupport;
      file += encodeRecord(s, a);
    }
    harness->writeFile("walkdata.txt", file);
    const std::string out = start();
    const std::string expected = "model opt  segments: " + std::to_string(c.segments) + "   buffer: 5 \n";
    EXPECT_NE(out.find(expected), std::string::npos) << c.name << "\n" << out;
  }
}

TEST(WalkModelProviderStepKeyTest, CellsOfFootPositionAndVelocity)
{
  struct Case
  {
    double fx, vx, vy;
    int leg;
    std::int32_t key;
  } cases[] = {
    {-0.4, 0., 0., 0, -6 * (1 << 24) + 2 * 256 + 1},
    {0.3, 0., 0., 0, 13 * (1 << 24) + 2 * 256 + 1},
    {0.31, 0.31, 0.31, 1, 13 * (1 << 24) + 4 * 256 + 2},
    {0., -0.31, -0.31, 0, 3 * (1 << 24) + 0 * 256 + 0},
    {0.02, 0.06, -0.1, 1, 3 * (1 << 24) + 3 * 256 + 0},
  };
  for(const Case& c : cases)
  {
    WalkState s;
    s.feet[c.leg].translation.x = c.fx;
    s.feet[1 - c.leg].translation.x = 0.25; // the other foot does not count
    s.comVelocity = Vector2<>(c.vx, c.vy);
    EXPECT_EQ(WalkModelProvider::stepKey(s, c.leg), c.key) << c.fx << " " << c.vx << " " << c.vy;
  }
}

namespace
{
/**
 * Walks ten left-support steps of three cycles each, one per step key (the
 * support foot 3 cm further forward each time), with optimize set. The states
 * are what the model with `truth` predicts from each step's start; the steps
 * lie a second apart on the walk clock, so each is a segment of its own.
 */
void walkTenSteps(ModuleHarness& harness, const WalkModelParameters& truth)
{
  CurrentWalkAction& current = harness.fed<CurrentWalkAction>();
  current.active = true;
  for(int step = 0; step < 10; ++step)
  {
    WalkState start = standing();
    start.supportLeg = 0;
    start.feet[0].translation.x = -0.08 + 0.03 * step;
    start.time = step;
    WalkAction action;
    action.setStep(0, Vector2<>(0.02, -0.1), Vector2<>(), 0.06, 0.);
    for(int i = 0; i < 3; ++i)
    {
      current.walkAction = action;
      current.timeActionRunning = 0.02 * i;
      harness.fed<CurrentWalkState>().walkState() = predictWalkState(action, start, truth, 0.02 * i);
      harness.runCycles(1);
    }
  }
}
} // namespace

TEST_F(WalkModelProviderTest, StepsWalkedOnLineFillTheBufferOnceTenKeysAreSeen)
{
  harness->writeFile("config/Walk.cfg", "optimize=1\n");
  start();
  const std::string out = ModuleHarness::captureOutput([&] { walkTenSteps(*harness, WalkModelParameters()); });
  EXPECT_NE(out.find("model opt  map size 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("model opt  map size 10\nmodel opt  filling buffers\n"), std::string::npos) << out;
  // The tenth step has begun with one state only: counted, but adds nothing.
  EXPECT_NE(out.find("model opt  9 step added, states 27\nmodel opt  10 step added, states 27\n"
                     "model opt  states in buffer 27\n"),
            std::string::npos)
    << out;
  EXPECT_NE(out.find("default params error 0.000000\n"), std::string::npos) << out;
  EXPECT_EQ(provider().samplesInBuffer(), 27);
  EXPECT_EQ(script().candidates, 2) << "one candidate per cycle after the filling";

  // The round runs on over the following cycles and ends with an empty buffer and step buffer.
  ModuleHarness::captureOutput([&] { harness->runCycles(101 * 20 + 2); });
  EXPECT_EQ(script().bestRequests, 1);
  EXPECT_EQ(provider().samplesInBuffer(), 0);
  const int candidates = script().candidates;
  ModuleHarness::captureOutput([&] { harness->runCycles(5); });
  EXPECT_EQ(script().candidates, candidates) << "no tuning until ten new keys are seen";
}

TEST_F(WalkModelProviderTest, StepsThatTheDefaultModelCannotFollowAreDiscarded)
{
  harness->writeFile("config/Walk.cfg", "optimize=1\n");
  start();
  WalkModelParameters far;
  far[WalkModelParameters::comOffsetX] = 2.; // metres off: the default model misses by far
  const std::string out = ModuleHarness::captureOutput([&] { walkTenSteps(*harness, far); });
  EXPECT_NE(out.find("model opt  states in buffer 27\n"), std::string::npos) << out;
  EXPECT_EQ(provider().samplesInBuffer(), 0);
  const std::string again = ModuleHarness::captureOutput([&] { walkTenSteps(*harness, far); });
  EXPECT_NE(again.find("model opt  map size 1\n"), std::string::npos) << "the step buffer was emptied too";
}

TEST_F(WalkModelProviderTest, NoStepsAreCollectedWithoutOptimize)
{
  start();
  const std::string out = ModuleHarness::captureOutput([&] { walkTenSteps(*harness, WalkModelParameters()); });
  EXPECT_EQ(out.find("model opt"), std::string::npos) << out;
  EXPECT_EQ(script().candidates, 0);
}
