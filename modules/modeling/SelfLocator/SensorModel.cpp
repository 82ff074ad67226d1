/*
 * Rates how well a seen landmark fits a particle: likelihood moves the landmark into the robot
 * frame, compares distance and bearing, and weighs both errors with gaussian.
 */
#include "modules/modeling/SelfLocator/SensorModel.h"

#include <cmath>

#include "math/Common.h"

namespace
{
constexpr double sqrt2Pi = 2.5066282746310002;
constexpr double densityFloor = 1e-5;
} // namespace

float SensorModel::gaussian(double error, double sigma)
{
  const float s = static_cast<float>(sigma);
  const float q = static_cast<float>(error / s);
  const float q2 = q * q;
  double value = std::exp(-0.5 * q2) / (s * sqrt2Pi);
  if(value < densityFloor)
    value = densityFloor;
  return static_cast<float>(value);
}

double SensorModel::likelihood(const Pose2D& pose, const Vector2<>& landmark, const Vector2<>& observed,
                               double sigmaDistance, double sigmaAngle) const
{
  const Vector2<> expected = (landmark - pose.translation).rotate(-pose.rotation);
  const double distanceError = (expected - observed).abs();
  double angleError = std::atan2(observed.y, observed.x) - std::atan2(expected.y, expected.x);
  // Both angles lie within pi of zero, so one turn is enough: 3.1 minus -3.1 gives 6.2, which
  // becomes about -0.08.
  if(angleError > pi)
    angleError -= pi2;
  else if(angleError < -pi)
    angleError += pi2;
  // The floor acts before the division by the peak, so the lowest factor depends on sigma: about
  // 2.5e-5 for sigma 1.
  return static_cast<double>(gaussian(distanceError, sigmaDistance)) / gaussian(0.0, sigmaDistance) *
         (static_cast<double>(gaussian(angleError, sigmaAngle)) / gaussian(0.0, sigmaAngle));
}
