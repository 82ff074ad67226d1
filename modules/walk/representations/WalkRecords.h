#pragma once

// The plain records every module of the model-based walk exchanges.
// Frames: torso frame, x forward, y left, z up; metres, radians, seconds.
// Foot 0 is the left foot, foot 1 the right foot; support leg 2 is double support.

#include "framework/Streamable.h"
#include "math/Pose2D.h"
#include "math/Pose3D.h"
#include "math/Vector2.h"

using WalkFeet = Pose3D[2];

STREAMABLE_DATA(WalkState,
  (int, supportLeg, 2),           // 0 left, 1 right, 2 both feet
  (WalkFeet, feet),               // foot poses in the torso frame
  (Vector2<>, comVelocity),       // m/s along the torso's x and y
  (Pose2D, odometry),             // torso motion over the ground since the last reset
  (double, time, 0.))             // walk clock (s); only differences within a step mean something
END_STREAMABLE_DATA

/** Second base of the walk-state representations: a complete WalkState first. */
struct WalkStateRep : public WalkState
{
  WalkState& walkState() { return *this; }
  const WalkState& walkState() const { return *this; }
};

STREAMABLE_DATA(WalkAction,
  (int, supportLeg, 0),           // outside 0..2 a prediction returns its input
  (double, duration, 0.),         // s
  (Vector2<>, copOffset),         // pivot offset from the support foot (or the feet's midpoint), m
  (Vector2<>, swingTarget),       // where a single-support prediction puts the swing foot, m
  (Vector2<>, spare),             // step from the support foot's predicted end to the swing target, m
  (double, rotationRate, 0.),     // torso turn rate (rad/s) in single support
  (bool, kickStep, false))

  void setStep(int support, Vector2<> target, Vector2<> cop, double stepDuration, double rate)
  {
    supportLeg = support;
    swingTarget = target;
    copOffset = cop;
    duration = stepDuration;
    rotationRate = rate;
  }

  void setDoubleSupport(Vector2<> cop, double phaseDuration)
  {
    supportLeg = 2;
    copOffset = cop;
    duration = phaseDuration;
    rotationRate = 0.;
  }
END_STREAMABLE_DATA

/** The twelve model parameters, always handled as one flat vector in this order. */
struct WalkModelParameters
{
  enum Index
  {
    comOffsetX,        // m
    comOffsetY,        // m
    heightCorrectionX, // m, added to the 0.22 m pendulum
    heightCorrectionY,
    velocityOffsetX,   // m/s, single support only
    velocityOffsetY,
    pivotScaleX,
    lateralScale,
    timeScale,
    exponentX,
    divisorX,
    divisorY,
    count
  };

  double values[count] = {-0.005, 0., 0., 0., 0., 0., 1., 1., 1., 1., 1., 1.};

  double& operator[](int i) { return values[i]; }
  double operator[](int i) const { return values[i]; }
};

/** The one walk model: parameters of planning and estimation, and those of the state simulation. */
struct WalkModel
{
  WalkModelParameters parameters;
  WalkModelParameters simulationParameters;
};
