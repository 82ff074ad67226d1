#pragma once

/** The curve of one segment of a PhaseTrajectory, numbered as in the gait configuration. */
enum class InterpolationShape : int
{
  linear = 0,
  halfSineClose = 1,
  halfSineOpen = 2,
  sine = 3,
  quarterCircleClose = 4,
  quarterCircleOpen = 5,
  arcSineClose = 6,
  arcSineOpen = 7,
  sigmoid = 8
};

struct PhasePoint
{
  double x; // phase, [0, 1]
  double y;
};

/**
 * A cyclic piecewise curve over the gait phase [0, 1): `segments` segments
 * between segments + 1 points whose phases run from 0 to 1 in non-decreasing
 * order, one shape per segment. The offset leads the curve: the value at
 * phase p is the curve's value at p + offset (wrapped once into [0, 1)).
 * The points and shapes belong to the owner of the trajectory.
 */
class PhaseTrajectory
{
public:
  PhaseTrajectory() = default;
  PhaseTrajectory(int segments, const PhasePoint* points, const InterpolationShape* shapes, double offset)
    : segments(segments), points(points), shapes(shapes), offset(offset) {}

  double operator()(double phase) const;

  /**
   * y0 + (y1 - y0) * g(d) with d the position of x between x0 and x1 (0 when
   * they coincide); a shape outside the table gives 0, not y0.
   */
  static double interpolate(InterpolationShape shape, const PhasePoint& from, const PhasePoint& to, double x);

private:
  int segments = 0;
  const PhasePoint* points = nullptr;
  const InterpolationShape* shapes = nullptr;
  double offset = 0.;
};
