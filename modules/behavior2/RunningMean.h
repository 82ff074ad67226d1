#pragma once

#include <array>

/**
 * Mean of the last up to N values, kept as a ring and a running sum. The
 * write index starts at the last slot, so the first value goes to slot 0.
 */
template <int N>
class RunningMean
{
public:
  void add(double value)
  {
    index = (index + 1) % N;
    if(count == N)
      sum -= values[static_cast<std::size_t>(index)];
    else
      ++count;
    values[static_cast<std::size_t>(index)] = value;
    sum += value;
  }

  int size() const { return count; }
  bool empty() const { return count == 0; }
  /** The mean; 0 while empty. */
  double mean() const { return count == 0 ? 0.0 : sum / count; }

private:
  std::array<double, N> values{};
  int index = N - 1;
  int count = 0;
  double sum = 0.0;
};
