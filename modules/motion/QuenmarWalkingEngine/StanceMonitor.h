#pragma once

#include "math/Vector3.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumParameters.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"
#include "modules/motion/QuenmarWalkingEngine/SummingRing.h"

// The walking engine's stance error and stability: per foot the measured
// minus the expected centre of mass relative to the sole (mm), after dead
// zone and limits, and a flag that blocks the start of walking while the mean
// squared error of the last cycles is high.
class StanceMonitor
{
public:
  // What the cycle's error is measured in.
  struct Situation
  {
    bool upright = true;    // on the ground and not fallen: else the error is 0
    float walkRatio = 1.f;  // share of the walk in the motion selection
    bool kickRunning = false;
    SupportLeg supportLeg = SupportLeg::left; // of the observed step
    int timeMs = 0;
  };

  void update(const Vector3<>& measuredLeftToCom, const Vector3<>& measuredRightToCom,
              const Vector3<>& expectedLeftToCom, const Vector3<>& expectedRightToCom, const Situation& situation,
              const QuenmarWalkingEngineParameters& p);

  // A debug client forces the forward error of both feet to try the balance control.
  void forceErrorX(double errorX) { errorLeft.x = errorRight.x = errorX; }

  // A debug client sets the flag.
  void setInstable(bool value) { instable = value; }

  const Vector3<>& leftError() const { return errorLeft; }
  const Vector3<>& rightError() const { return errorRight; }
  bool isInstable() const { return instable; }
  // ms: since when the error has been low; 0 while not counting.
  int stableSince() const { return stableSinceMs; }
  // Mean squared error (mm^2) of the last cycles.
  float averageErrorSquare() const { return errorSquares.average(); }

private:
  Vector3<> errorLeft;
  Vector3<> errorRight;
  SummingRing<100> errorSquares;
  bool instable = true;
  int stableSinceMs = 0;
};
