#pragma once

#include <vector>

#include "modules/modeling/SelfLocator/Sample.h"
#include "modules/modeling/representations/RobotPoseData.h"

/** Turns the particle set into the one pose a self-localiser publishes. */
class PoseCalculator
{
public:
  virtual ~PoseCalculator() = default;
  /** Writes pose and validity of `estimate` (never its confidence). */
  virtual void calculatePose(RobotPoseData& estimate) = 0;
  virtual int getBestHistoryId() const { return -1; }
  virtual int newHistoryId() { return 0; }
  virtual void reset() {}
};

/**
 * Every particle carries the identifier of the history it descends from (one
 * placement or one injection). The pose is the mean of the largest history,
 * which must grow half as large again (hysteresis 50 %) as the previous best
 * to take over; one particle per call is moved into the best history when it
 * lies inside that history's (whole-metre) bounding box.
 */
class PoseCalculatorParticleHistory : public PoseCalculator
{
public:
  explicit PoseCalculatorParticleHistory(SampleSet& samples);

  void calculatePose(RobotPoseData& estimate) override;
  int getBestHistoryId() const override { return bestHistoryId; }
  /** A free identifier, marked as in use. */
  int newHistoryId() override;
  /** Every particle starts a history of its own: particle k gets identifier k. */
  void reset() override;

  int historySize(int id) const { return historySizes[static_cast<std::size_t>(id)]; }

  int hysteresis = 50; // percent

private:
  void countHistories();
  void consolidate();
  void releaseIfEmpty(int id);

  SampleSet& samples;
  std::vector<int> historySizes;         // per identifier; -1 while free
  std::vector<unsigned> freeHistoryIds;  // stack: the last is handed out first
  int bestHistoryId = 0;
  int previousBestHistoryId = 0;
};
