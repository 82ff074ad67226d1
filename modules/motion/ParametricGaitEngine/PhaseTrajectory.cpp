#include "modules/motion/ParametricGaitEngine/PhaseTrajectory.h"

#include <cmath>

#include "math/Common.h"

namespace
{
// The sigmoid's steepness over a segment and the base of its exponential, as
// the gait was tuned with; the curve is not renormalised, so it starts at
// about 0.0019 and ends at about 0.9981 instead of 0 and 1.
constexpr double sigmoidSteepness = 12.5;
constexpr double sigmoidBase = 2.7182818284590233;

double shapeValue(InterpolationShape shape, double d, bool& known)
{
  known = true;
  switch(shape)
  {
    case InterpolationShape::linear: return d;
    case InterpolationShape::halfSineClose: return 1. - std::cos(pi * d / 2.);
    case InterpolationShape::halfSineOpen: return std::sin(pi * d / 2.);
    case InterpolationShape::sine: return (1. - std::cos(pi * d)) / 2.;
    case InterpolationShape::quarterCircleClose: return std::sqrt(1. - (d - 1.) * (d - 1.));
    case InterpolationShape::quarterCircleOpen: return 1. - std::sqrt(1. - d * d);
    case InterpolationShape::arcSineClose: return std::asin(d) / (pi / 2.);
    case InterpolationShape::arcSineOpen: return 1. - std::asin(1. - d) / (pi / 2.);
    case InterpolationShape::sigmoid: return 1. / (1. + std::pow(sigmoidBase, -sigmoidSteepness * (d - 0.5)));
  }
  known = false;
  return 0.;
}
} // namespace

double PhaseTrajectory::interpolate(InterpolationShape shape, const PhasePoint& from, const PhasePoint& to, double x)
{
  const double d = to.x == from.x ? 0. : (x - from.x) / (to.x - from.x);
  bool known = false;
  const double g = shapeValue(shape, d, known);
  return known ? from.y + (to.y - from.y) * g : 0.;
}

double PhaseTrajectory::operator()(double phase) const
{
  if(segments <= 0)
    return 0.;
  double x = phase + offset;
  if(x >= 1.)
    x -= 1.;
  if(x < 0.)
    x += 1.;
  int segment = 0;
  for(int i = 0; i < segments; ++i)
    if(points[i].x <= x && x <= points[i + 1].x)
    {
      segment = i;
      break;
    }
  return interpolate(shapes[segment], points[segment], points[segment + 1], x);
}
