/*
 * Holds the kernel's diagnostics, its sign test with tolerance and its random perturbation; each
 * message is flushed at once, so it does not wait in a buffer.
 */
#include "tools/geometry/GeometryTolerance.h"

#include <cstdio>

namespace geometry
{
void reportDegenerate()
{
  std::fputs("DEGENERATE PARAMETER!\n", stdout);
  std::fflush(stdout);
}

void reportIllegalEvent()
{
  std::fputs("This is an illegal event!\n", stderr);
  std::fflush(stderr);
}

int signOf(double value)
{
  if(value > epsilon)
    return 1;
  if(value < -epsilon)
    return -1;
  reportDegenerate();
  return 0;
}
} // namespace geometry

#include <cstdlib>

namespace geometry
{
double jitter()
{
  constexpr double randomMax = 2147483647.0; // the generator's largest value
  constexpr double amplitude = 1e-8;         // m
  // A draw of 0 gives -1e-8; the range is centred on 0.
  return (2.0 * std::rand() / randomMax - 1.0) * amplitude;
}
} // namespace geometry
