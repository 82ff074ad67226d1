#pragma once

#include <cstddef>
#include <vector>

#include "math/Pose2D.h"

// One particle of the field-feature self-localiser: a pose in field
// coordinates (own goal at negative x) with its weight and the history it
// descends from.
class Sample : public Pose2D
{
public:
  double weight = 1.0;
  int historyId = 0;

  // Pose, weight and history, as resampling and injection copy them.
  void copyFrom(const Sample& other)
  {
    rotation = other.rotation;
    translation = other.translation;
    weight = other.weight;
    historyId = other.historyId;
  }
};

/**
 * The particles: a current and a spare list of the same size. Resampling
 * writes into the spare list and exchanges the two, so no sample is created
 * or destroyed after createSamples.
 */
class SampleSet
{
public:
  explicit SampleSet(int count) : count(count) {}

  /** Fills both lists with `count` samples at the origin with weight 1.0 and history 0. */
  void createSamples()
  {
    const std::size_t n = static_cast<std::size_t>(count);
    current.assign(n, Sample());
    spare.assign(n, Sample());
  }

  Sample& operator[](int i) { return current[static_cast<std::size_t>(i)]; }
  const Sample& operator[](int i) const { return current[static_cast<std::size_t>(i)]; }
  Sample& spareSample(int i) { return spare[static_cast<std::size_t>(i)]; }

  /** The spare list becomes the current one and the other way round. */
  void swapLists() { current.swap(spare); }

  const int count;

private:
  std::vector<Sample> current;
  std::vector<Sample> spare;
};
