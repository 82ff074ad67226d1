#include "modules/motion/QuenmarWalkingEngine/StanceMonitor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Errors up to `minimum` count as 0, larger ones are reduced by it; the result
// is limited to [-maximum, maximum].
double deadZone(double value, double minimum, double maximum)
{
  if(std::abs(value) < minimum)
    value = 0.;
  else if(value >= minimum)
    value -= minimum;
  else
    value += minimum;
  return std::max(-maximum, std::min(maximum, value));
}

// Below this share of the walk in the motion selection the walk counts as unstable.
constexpr float fullWalkRatio = 0.99f;
} // namespace

void StanceMonitor::update(const Vector3<>& measuredLeftToCom, const Vector3<>& measuredRightToCom,
                           const Vector3<>& expectedLeftToCom, const Vector3<>& expectedRightToCom,
                           const Situation& situation, const QuenmarWalkingEngineParameters& p)
{
  if(!situation.upright)
  {
    errorLeft = Vector3<>();
    errorRight = Vector3<>();
    return;
  }
  errorLeft = measuredLeftToCom - expectedLeftToCom;
  errorRight = measuredRightToCom - expectedRightToCom;

  const float meanSquare = static_cast<float>(((errorLeft + errorRight) * 0.5).squareAbs());
  if(situation.walkRatio < fullWalkRatio)
  {
    errorSquares.add(meanSquare);
    instable = true;
  }
  else if(situation.kickRunning)
  {
    // A kicking foot moves on its own: only the support leg's error counts,
    // and the flag is left alone.
    const Vector3<>& support = situation.supportLeg == SupportLeg::left ? errorLeft : errorRight;
    errorSquares.add(static_cast<float>(support.squareAbs()));
  }
  else
  {
    errorSquares.add(meanSquare);
    const float average = errorSquares.average();
    if(average > p.stabilizerOnThreshold)
    {
      instable = true;
      stableSinceMs = 0;
    }
    else if(average < p.stabilizerOffThreshold)
    {
      if(stableSinceMs == 0)
        stableSinceMs = situation.timeMs;
      else if(situation.timeMs - stableSinceMs > p.stabilizerDelay)
        instable = false;
    }
  }

  for(int axis = 0; axis < 3; ++axis)
  {
    errorLeft[axis] = deadZone(errorLeft[axis], p.balanceMinError[axis], p.balanceMaxError[axis]);
    errorRight[axis] = deadZone(errorRight[axis], p.balanceMinError[axis], p.balanceMaxError[axis]);
  }
}
