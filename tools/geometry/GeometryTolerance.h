#pragma once

namespace geometry
{
/**
 * The one absolute tolerance of every orientation and order test of the
 * kernel, unscaled: callers work in field metres and jitter their points by
 * about 1e-8 m, far above it, so a value within it is a true tie.
 */
constexpr double epsilon = 1e-14;

/** Writes "DEGENERATE PARAMETER!" and a line end on standard output and flushes it. */
void reportDegenerate();
/** Writes "This is an illegal event!" and a line end on standard error and flushes it. */
void reportIllegalEvent();

/** +1 above epsilon, -1 below -epsilon; 0 within it, after reporting the tie. */
int signOf(double value);
} // namespace geometry

namespace geometry
{
/**
 * A perturbation uniform in [-1e-8, 1e-8] from the C library's generator
 * (not seeded here): far above the tolerance and far below the field's
 * scale, it keeps points from sharing an exact height.
 */
double jitter();
} // namespace geometry
