#pragma once

#include <cmath>

#include "math/Range.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

// k * t (dimensionless, not above 0) at which a sideways pendulum coming down
// its cosh curve is at `cosine` times its lowest point; just before 0 when
// the curve never gets there.
inline float sidewaysPhaseAt(float cosine)
{
  constexpr float justBeforeZero = -0.000001f;
  constexpr double smallestPhase = 0.000001;
  if(cosine < 1.f)
    return justBeforeZero;
  const double phase = std::acosh(static_cast<double>(cosine));
  if(phase < smallestPhase)
    return justBeforeZero;
  return -static_cast<float>(phase);
}

enum class SupportLeg : int
{
  left = 0,
  right = 1
};

// Sideways, types 2 to 7 move their pivot; forward, the stop steps (3, 5, 7)
// do. 4 and 6 are never produced.
enum class StepType : int
{
  solvedStep = 0,  // a normalStep after its first forward solve (pivot range widened)
  normalStep = 1,
  startStep = 2,   // the first step from standing
  stopStep = 3,    // the last step; the walk ends in stand
  stopStepToStandLeft = 5,
  stopStepToStandRight = 7
};

// One step of the walk as a linear inverted pendulum per axis (x forward, y
// sideways): mm, mm/s, s, rad. Positions are in the step's frame: x from the
// support foot forward, y from the line on which the centre of mass crosses
// from one foot to the other. Per axis, at step time t:
//   p(t) = r + rv t + x0 cosh(k t) + xv0 sinh(k t) / k
//   v(t) = rv + x0 k sinh(k t) + xv0 cosh(k t)
struct PendulumParameters
{
  // Offset of a step's frame from the previous step's frame.
  struct StepSize
  {
    Vector3<> translation; // mm
    float rotation = 0.f;  // rad
  };

  Vector2<> x0;         // centre of mass relative to the pivot at t = 0
  Vector2<> xv0;        // centre-of-mass velocity at t = 0
  Vector2<> r;          // pivot (zero-moment point) at t = 0
  Vector2<> rv;         // pivot velocity; non-zero only for moving-pivot steps
  Vector2<> k;          // sqrt(g / height) per axis, 1/s
  float te = 0.f;       // step time at which the step ends (> 0)
  float tb = 0.f;       // step time at which it begins (< 0)
  StepSize s;
  Vector3<> lift;         // offset of the swinging foot at full lift
  Vector3<> liftRotation; // rotation vector of the swinging foot at full lift
  Vector3<> antiLift;     // centre-of-mass offset while the foot is lifted
  StepType stepType = StepType::normalStep;
  Vector2<> startPosition; // centre of mass at tb, where the previous step must deliver it
  Vector2<> startVelocity; // centre-of-mass velocity at tb
  Range<float> nextStepSizeXRange; // allowed s.x of the following step
  Range<float> refXRange;          // allowed r.x of this step
  int kickType = 0;                // WalkRequest kick type played in this step, 0 none
  float refX = 0.f;                // r.x as planned

  // Centre-of-mass position and velocity of one axis (0 x, 1 y) at step time t.
  double positionAt(int axis, float t) const
  {
    const double time = t;
    return r[axis] + rv[axis] * time + x0[axis] * std::cosh(k[axis] * time) +
           xv0[axis] * std::sinh(k[axis] * time) / k[axis];
  }
  double velocityAt(int axis, float t) const
  {
    const double time = t;
    return rv[axis] + x0[axis] * k[axis] * std::sinh(k[axis] * time) + xv0[axis] * std::cosh(k[axis] * time);
  }

  // Sideways, every step type from startStep on moves its pivot; forward only
  // the stop steps do.
  bool hasMovingPivotY() const { return static_cast<int>(stepType) >= static_cast<int>(StepType::startStep); }
  bool hasMovingPivotX() const
  {
    return stepType == StepType::stopStep || stepType == StepType::stopStepToStandLeft ||
           stepType == StepType::stopStepToStandRight;
  }
};
