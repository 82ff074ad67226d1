/*
 * Gives the four extra entries their defaults and blends two joint arrays entry by entry into a
 * new one.
 */
#include "framework/JointValues.h"

#include "math/Common.h"

JointValues::JointValues()
{
  // The extra entries: the float nearest to -pi/2 and +pi/2 (-1.5707964f).
  values[22].angle = static_cast<float>(-pi_2);
  values[22].hardness = 0.35f;
  // Entries 23 and 25 keep the angle 0 that every JointValue starts with.
  values[23].hardness = 0.3f;
  values[24].angle = static_cast<float>(pi_2);
  values[24].hardness = 0.35f;
  values[25].hardness = 0.3f;
}

JointValues JointValues::interpolate(const JointValues& a, const JointValues& b, double t)
{
  // From 1 to 3, t = 0.25 gives 1.5 and t = 1.5 gives 4.
  const auto blend = [t](float from, float to) {
    const float difference = to - from;
    return static_cast<float>(from + difference * t);
  };
  JointValues result;
  for(int i = 0; i < numOfEntries; ++i)
  {
    JointValue& r = result.values[i];
    const JointValue& from = a.values[i];
    const JointValue& to = b.values[i];
    r.angle = blend(from.angle, to.angle);
    r.speed = blend(from.speed, to.speed);
    r.hardness = blend(from.hardness, to.hardness);
    r.reserved1 = 0;
    r.reserved2 = 0;
  }
  return result;
}
