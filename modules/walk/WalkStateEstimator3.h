#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "math/RotationMatrix.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkStatePercept.h"

MODULE(WalkStateEstimator3)
  REQUIRES(SensorData)
  REQUIRES(GroundContactState)
  REQUIRES(FKModel)
  REQUIRES(TorsoPose)
  REQUIRES(TorsoAngles)
  REQUIRES(WalkModelRep)
  USES(CurrentWalkAction)
  USES(CurrentWalkState)
  USES(PredictedWalkState)
  USES(PlayerInfo)
  PROVIDES(WalkStatePercept)
END_MODULE

/** One hypothesis of the walk-state particle filter. */
struct WalkParticle
{
  static constexpr int historyLength = 20;
  RotationMatrix orientation;                           // torso relative to the level frame
  WalkState state;                                      // feet measured, velocity predicted
  RingBuffer<WalkState, historyLength> stateHistory;    // state before each prediction
  int actionDelay = 7;                                  // cycles from a commanded action to its effect
  double weight = 0.;
};

/**
 * Estimates the walk state with a particle filter over torso orientation,
 * measured feet and the CoM velocity the walk model predicts from the action
 * commanded a particle-specific number of cycles earlier; learns that delay
 * and keeps it in misc/WalkStateEstimator3.txt.
 */
class WalkStateEstimator3 : public WalkStateEstimator3Base
{
public:
  static constexpr int numParticles = 30;
  static constexpr int historyLength = WalkParticle::historyLength;
  static constexpr int defaultDelay = 7;
  static constexpr int minDelay = 4;
  static constexpr int maxDelay = 19; // the delay indexes a history of 20 actions

  WalkStateEstimator3();
  ~WalkStateEstimator3() override;

  void init() override;
  void execute() override;
  void update(WalkStatePercept& percept) override;

  // The four steps of one filtering cycle, in this order.
  void resetParticles();
  void predictParticles();
  void weightParticles();
  void getWeightedAverage();
  void resample();

  /** The delay as the file gives it, clamped into the range a history can answer. */
  static int clampDelay(int delay);

  /** Particle i of the current set. */
  const WalkParticle& particle(int i) const { return pool[sets[current][i]]; }
  double getMeanActionDelay() const { return meanActionDelay; }
  double getWeightSum() const { return weightSum; }
  const WalkState& getEstimate() const { return estimate; }
  int getDelayFromFile() const { return startDelay; }

private:
  /** Updates the weight averages with this cycle's weight sum W; the share of particles to inject, in [0, 1]. */
  double injectionRatio(double W);
  /** Draws the new set from the current one into `drawn`; returns how many were drawn. */
  int systematicDraw(double offset, double step, int* drawn, bool* taken) const;
  /** Makes the drawn particles the current set and the pool entries left over the other. */
  void switchSets(const int* drawn, const bool* taken, int j);

  // The two particle sets are index lists into one pool, so that resampling
  // hands a drawn particle (with its history) to the new set by its index and
  // copies only the particles drawn more than once.
  WalkParticle pool[2 * numParticles];
  int sets[2][numParticles];
  int current = 0;

  RingBuffer<WalkAction, historyLength> walkActionHistory;
  RingBuffer<WalkState, historyLength> walkStateHistory;
  double rateX = 0., rateY = 0.;
  WalkState estimate;
  RotationMatrix estimatedOrientation;
  double weightSum = 0.;
  double meanActionDelay = 0.;
  double slowWeightAverage = 0., fastWeightAverage = 0.;
  RingBufferWithSum<double, 1000> weightSumHistory;
  RingBufferWithSum<double, 500> pitchDifference;

  struct GyroAxis
  {
    RingBufferWithSum<double, 10000> raw;
    double bias = 0.;
    RingBufferWithSum<double, 100> increments;
    RingBufferWithSum<double, 100> angles;
    RingBufferWithSum<double, 100> gains;
    double gain = 0.;
  };
  GyroAxis gyroX, gyroY;
  bool gyroSeen = false;

  double timestep = 0.02;
  bool writeFiles = false;
  int startDelay = defaultDelay;

  const CurrentWalkAction* currentWalkAction = nullptr;
  const CurrentWalkState* currentWalkState = nullptr;
  const PredictedWalkState* predictedWalkState = nullptr;
  const PlayerInfo* playerInfo = nullptr;
  DebugModifyEntry* pitchDiffEntry = nullptr;

  void lookUpWalkRepresentations();
  int actionSupportLeg() const;
  void computeRates();
  void calibrateGyro(GyroAxis& axis, double g, double angle, double& rate);
  bool canFilter() const;
  void restartFilter();
  void writeTraces() const;
  void resetParticle(WalkParticle& particle);
  WalkParticle& particle(int i) { return pool[sets[current][i]]; }
  /** Makes `slot` of the current set the restart state of a drawn particle's hypothesis. */
  void injectParticle(int slot, const WalkParticle& drawn);
  // Reports unusable particle weights and stops the run with status 2.
  void fatal();
};
