#include "modules/modeling/representations/LinePercept.h"

#include <cmath>

int LinePercept::getClosestLine(const Vector2<int>& point, Line& line) const
{
  const Line* closest = nullptr;
  int closestDistance = -1;
  for(const Line& candidate : lines)
  {
    // Evaluated in double from the float members, then rounded to float, so
    // that the whole millimetres agree with the sender's arithmetic.
    const float signedDistance = static_cast<float>(point.x * std::cos(static_cast<double>(candidate.alpha)) +
                                                    point.y * std::sin(static_cast<double>(candidate.alpha)) -
                                                    static_cast<double>(candidate.d));
    const int distance = static_cast<int>(std::abs(signedDistance));
    if(!closest || distance < closestDistance)
    {
      closest = &candidate;
      closestDistance = distance;
    }
  }
  if(closest)
    line = *closest;
  return closestDistance;
}
