#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/WalkDataFile.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"

class ParamOpt;

MODULE(WalkModelProvider)
  REQUIRES(FrameInfo)
  REQUIRES(GroundContactState)
  USES(CurrentWalkAction)
  USES(CurrentWalkState)
  PROVIDES(WalkModelRep)
END_MODULE

/**
 * Owns the walk model, keeps its parameters across runs in
 * misc/WalkModelProvider.txt and identifies better parameters from walking
 * data: at start-up from walkdata.txt, on line (Walk key optimize) from the
 * steps the robot walks. The tuning itself is in WalkModelTuning.cpp.
 */
class WalkModelProvider : public WalkModelProviderBase
{
public:
  static constexpr int bufferSize = 5000;
  static constexpr int minStepKeys = 10;
  /** Cost reported for a candidate whose error is not a number: far worse than any real one. */
  static constexpr double invalidCandidateCost = 1e10;

  /** Creates the optimiser of a tuning round: dimension, population, start point, step sizes. */
  using OptimizerFactory =
    std::function<std::shared_ptr<ParamOpt>(int dimension, int population, const double* start, const double* steps)>;
  /** Replaces CMA-ES for the modules created from now on (tests script the optimiser with it); null restores CMA-ES. */
  static void setOptimizerFactory(OptimizerFactory factory);

  WalkModelProvider();
  ~WalkModelProvider() override;

  void init() override;
  void execute() override;
  void update(WalkModelRep& rep) override;

  /** Stable key of the step that begins in `state` on support leg `leg`. */
  static std::int32_t stepKey(const WalkState& state, int leg);

  /** Mean squared error of `parameters` on the tuning buffer; writes a trace when `tracePath` is given. */
  double modelError(const WalkModelParameters& parameters, const char* tracePath);
  /** One step of the tuning round (one candidate, or the comparison at its end). */
  void optimizeStep();
  /** A new optimiser around the current parameters. */
  void resetOptimizer();

  const WalkModel& getModel() const { return *model; }
  int samplesInBuffer() const { return states.getNumberOfEntries(); }
  int getPhase() const { return phase; }
  /** Samples the last error computation visited. */
  int lastVisited() const { return visitedSamples; }

private:
  struct StepEntry
  {
    std::vector<WalkAction> actions;
    std::vector<WalkState> states;
  };

  double timestep = 0.02;
  std::unique_ptr<WalkModel> model;
  std::vector<walkdata::Sample> recordedData;
  RingBuffer<WalkState, bufferSize> states;
  RingBuffer<WalkAction, bufferSize> actions;
  std::map<std::int32_t, StepEntry> stepBuffer;
  StepEntry* currentStep = nullptr;

  int phase = 0;
  std::shared_ptr<ParamOpt> optimizer; // shared: its deleter is fixed where it is made
  double previousError = 0.;
  double newError = 0.;
  double defaultParamsError = 0.;
  int visitedSamples = 0;

  Config walkConfig{"Walk"};
  ConfigValue<bool> optimize;

  const CurrentWalkAction* currentWalkAction = nullptr;
  const CurrentWalkState* currentWalkState = nullptr;

  void addSample(const WalkState& state, const WalkAction& action);
  void restoreParameters();
  void tuneOnRecordedData();
  void collectStep();
  void fillBuffer();
  void adoptBest(const double* best);
  void lookUpWalkRepresentations();
};
