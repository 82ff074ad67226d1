#pragma once

#include <cfloat>
#include <climits>
#include <cmath>

// Conversions of numbers read from configuration files (or received from
// another program) into narrower fields. A plain cast of a value outside the
// target's range is undefined; these saturate instead.

// The nearest float; beyond the float range the largest float with its sign.
inline float narrowToFloat(double value)
{
  if(value > static_cast<double>(FLT_MAX))
    return FLT_MAX;
  if(value < -static_cast<double>(FLT_MAX))
    return -FLT_MAX;
  return static_cast<float>(value); // NaN stays NaN
}

// Truncated towards zero; beyond the int range its limits, no number 0.
inline int truncateToInt(double value)
{
  if(std::isnan(value))
    return 0;
  if(value >= static_cast<double>(INT_MAX))
    return INT_MAX;
  if(value <= static_cast<double>(INT_MIN))
    return INT_MIN;
  return static_cast<int>(value);
}
