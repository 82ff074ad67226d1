#pragma once

#include "framework/Streamable.h"

// A closed interval [min, max]. A range whose min exceeds its max wraps
// around: it holds the values from min upwards and up to max.
template <class V = double>
class Range : public Streamable
{
public:
  V min = V();
  V max = V();

  Range() = default;
  Range(V min, V max) : min(min), max(max) {}

  void serialize(InStream* in, OutStream* out) override
  {
    streamMember(in, out, "min", min);
    streamMember(in, out, "max", max);
  }

  bool isInside(V value) const
  {
    return min <= max ? min <= value && value <= max : min <= value || value <= max;
  }

  // The value itself, or the nearer bound when it lies below min or above max.
  V limit(V value) const
  {
    if(value < min)
      return min;
    if(value > max)
      return max;
    return value;
  }

  bool operator==(const Range& other) const { return min == other.min && max == other.max; }
  bool operator!=(const Range& other) const { return !(*this == other); }
};
