/*
 * Derives the constants that follow from the walking parameters and checks the stored values they
 * rest on. Reading a record recomputes the constants at once; a field changed directly leaves them
 * stale until computeConstants runs again. The check reads none of the derived values and changes
 * nothing.
 */
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"

#include <cmath>

void QuenmarWalkingEngineParameters::serialize(InStream* in, OutStream* out)
{
  VT_SERIALIZE_FIELDS(QUENMAR_WALKING_ENGINE_PARAMETERS)
  if(in)
    computeConstants();
}

void QuenmarWalkingEngineParameters::computeConstants()
{
  standBodyRotation = RotationMatrix::fromRotationVector(Vector3<>(0., standBodyTilt, 0.));
  // Gravity in mm/s^2, taken as a float like the stored records assume.
  const double g = 9806.65f;
  kickK = Vector2<>(std::sqrt(g / kickHeight.x), std::sqrt(g / kickHeight.y));
  // In 1/s: a height of 260 mm gives sqrt(9806.65 / 260), about 6.14. A zero height would yield
  // infinity and a negative one NaN.
  walkK = Vector2<>(std::sqrt(g / walkHeight.x), std::sqrt(g / walkHeight.y));
  // ms for two steps -> s for half a step
  te = walkStepDuration * 0.00025f;
  // For example, 500 ms becomes 0.125 s.
  teAtFullSpeedX = walkStepDurationAtFullSpeedX * 0.00025f;
  teAtFullSpeedY = walkStepDurationAtFullSpeedY * 0.00025f;
}

namespace
{
template <class T> bool positive(T value)
{
  // The comparison alone stops NaN but would let infinity through.
  return std::isfinite(static_cast<double>(value)) && value > T(0);
}
} // namespace

// Returns the first fault found as a string literal, or null if every test passes.
const char* QuenmarWalkingEngineParameters::findFault() const
{
  if(!positive(walkHeight.x) || !positive(walkHeight.y))
    return "walkHeight must be positive";
  if(!positive(kickHeight.x) || !positive(kickHeight.y))
    return "kickHeight must be positive";
  if(!positive(walkStepDuration) || !positive(walkStepDurationAtFullSpeedX) || !positive(walkStepDurationAtFullSpeedY))
    return "step durations must be positive";
  if(!positive(speedMax.rotation) || !positive(speedMax.translation.x) || !positive(speedMax.translation.y))
    return "speedMax must be positive";
  // Unlike the values above, this one may be negative.
  if(!std::isfinite(walkRefY) || walkRefY == 0.f)
    return "walkRefY must not be 0";
  for(int i = 0; i < 4; ++i)
    if(!positive(observerProcessDeviation[i]))
      return "observerProcessDeviation must be positive";
  for(int i = 0; i < 2; ++i)
    if(!positive(observerMeasurementDeviation[i]) || !positive(observerMeasurementDeviationAtFullSpeedX[i]) ||
       !positive(observerMeasurementDeviationWhenInstable[i]))
      return "observer measurement deviations must be positive";
  return nullptr;
}
