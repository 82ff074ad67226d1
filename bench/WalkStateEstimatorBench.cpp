// One cycle of the walk-state particle filter (prediction, weighting, weighted
// mean, resampling of 30 particles with their 20-entry histories) on a robot
// walking in place. Resampling draws into the other particle set and swaps
// the roles of the two sets, so no cycle allocates.

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/WalkStateEstimator3.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "support/ModuleHarness.h"

// What the estimator reads, for a robot standing on flat feet and walking in place.
MODULE(BenchWalkStateInputs)
  PROVIDES(FrameInfo)
  PROVIDES(FSRData)
  PROVIDES(SensorData)
  PROVIDES(GroundContactState)
  PROVIDES(FKModel)
  PROVIDES(TorsoPose)
  PROVIDES(TorsoAngles)
  PROVIDES(WalkModelRep)
  PROVIDES(MotionSelection)
  PROVIDES(CurrentWalkAction)
END_MODULE

class BenchWalkStateInputs : public BenchWalkStateInputsBase
{
public:
  void update(FrameInfo&) override {}
  void update(FSRData&) override {}
  void update(SensorData&) override {}
  void update(GroundContactState& contact) override { contact.contact = true; }
  void update(FKModel& fk) override
  {
    if(!fk.bodyPartPoses)
      fk.bodyPartPoses = std::make_unique<Pose3D[]>(23);
    fk.bodyPartPoses[16] = Pose3D(Vector3<>(0., 0.05, -0.21)); // the feet: parts of the last leg joints
    fk.bodyPartPoses[22] = Pose3D(Vector3<>(0., -0.05, -0.21));
    fk.centerOfMass = Vector3<>(0.005, 0., 0.);
  }
  void update(TorsoPose&) override {}
  void update(TorsoAngles&) override {}
  void update(WalkModelRep& rep) override { rep.model = &model; }
  void update(MotionSelection&) override {}
  void update(CurrentWalkAction& action) override
  {
    action.active = true;
    action.walkAction.setDoubleSupport(Vector2<>(), 0.2);
  }

private:
  WalkModel model;
};
MAKE_MODULE(BenchWalkStateInputs)

namespace
{
void BM_WalkStateFilterCycle(benchmark::State& state)
{
  testsupport::ModuleHarness::captureOutput([&] {
    testsupport::ModuleHarness harness(
      "[main]\nBenchWalkStateInputs FrameInfo\nBenchWalkStateInputs FSRData\nBenchWalkStateInputs SensorData\n"
      "BenchWalkStateInputs GroundContactState\nBenchWalkStateInputs FKModel\nBenchWalkStateInputs TorsoPose\n"
      "BenchWalkStateInputs TorsoAngles\nBenchWalkStateInputs WalkModelRep\nBenchWalkStateInputs MotionSelection\n"
      "BenchWalkStateInputs CurrentWalkAction\nWalkStateEstimator3 WalkStatePercept\n");
    if(!harness.init())
    {
      state.SkipWithError("the estimator could not be set up");
      return;
    }
    harness.runCycles(40); // fills the action and state histories
    WalkStateEstimator3& estimator = *harness.module<WalkStateEstimator3>();
    benchsupport::requireNoAllocations(state, [&] {
      estimator.predictParticles();
      estimator.weightParticles();
      estimator.getWeightedAverage();
      estimator.resample();
      benchmark::DoNotOptimize(estimator.getEstimate());
    });
  });
}
BENCHMARK(BM_WalkStateFilterCycle);
} // namespace
