#pragma once

#include <array>
#include <memory>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/EKFBallFilter.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

// GroundContactState only places the module after its provider.
MODULE(BallLocator2)
  REQUIRES(FieldDimensions)
  REQUIRES(Odometry)
  REQUIRES(BallPercept)
  REQUIRES(LocalRobotPose)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(FallState)
  REQUIRES(Gamestate)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
END_MODULE

/**
 * The ball relative to the robot from two extended Kalman filters on the same
 * inputs: the fast one (velocity noise only, friction 0.9) gives the published
 * position, the slow one (friction 0.98) the published filter position and
 * velocity. Plausible percepts are fed as bearing and distance; the
 * confidence is 1 after an accepted percept and decays by 0.98287 per cycle
 * otherwise (to half in 40 cycles). Right after the robot was penalized, an
 * unseen ball is pulled towards a guess straight ahead at half the field
 * width. Before kick-off with a stale ball the field centre is published.
 */
class BallLocator2 : public BallLocator2Base
{
public:
  static constexpr int historySize = 20;         // cycles of the seen ratio
  static constexpr double confidenceDecay = 0.98287;
  static constexpr int penaltyGuessMs = 300;     // how long the penalty guess is fed
  // A play-mode number the server parser never produces; a transferred
  // Gamestate carrying it moves the published ball to the centre.
  static constexpr int centreResetPlayMode = 19;

  BallLocator2();
  ~BallLocator2() override;

  void init() override;
  void execute() override;
  void update(BallPos& ballPos) override;
  void update(LocalBallPos& localBallPos) override;

  // For tests and tools: 0 the fast filter, 1 the slow one; null before init.
  const EKFBallFilter* filter(int index) const { return filters[static_cast<std::size_t>(index)].get(); }
  double seenRatio() const { return historyCount ? historySum / historyCount : 0.0; }

private:
  void addToHistory(double seen);
  bool isPlausible(const Vector3<>& ball) const;
  void fill(BallPosData& ball);
  static void publish(DebugModifyEntry& entry, double value);

  std::array<std::unique_ptr<EKFBallFilter>, 2> filters;
  EKFBallFilter::Area clampArea;   // where the filters keep the ball (field, m)
  EKFBallFilter::Area perceptArea; // where a percept is plausible (field with border, m)
  double relativeDistance = 0.0;   // m: nearer percepts are always accepted
  double ballPosHistoryThreshold = 0.0;

  std::array<double, historySize> history{}; // BallPercept updated flags of the last executed cycles
  int historyIndex = historySize - 1;        // the first flag goes to slot 0
  int historyCount = 0;
  double historySum = 0.0;

  double ballConfidence = 0.0;
  bool wasPenalized = false;
  bool justPenalized = false;
  int penaltyStartTime = 0; // ms

  DebugModifyEntry* relativeXWatch;
  DebugModifyEntry* relativeYWatch;
  DebugModifyEntry* absoluteXWatch;
  DebugModifyEntry* absoluteYWatch;
};
