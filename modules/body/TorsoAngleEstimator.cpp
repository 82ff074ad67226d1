#include "modules/body/TorsoAngleEstimator.h"

#include "math/Common.h"
#include "math/RotationMatrix.h"

#include <algorithm>
#include <cmath>

namespace
{
  // The filter runs once per simulator cycle of 20 ms, whatever the frame time says.
  constexpr double dt = 0.02;
  constexpr double gyroWeight = 0.965;
  constexpr double accWeight = 0.035;
  constexpr double biasRate = 0.00001;
  constexpr double maxBiasGap = 0.2;  // rad; larger gaps count only this much
  constexpr double biasFreezeAngle = 1.0; // rad; far from upright the accelerometer angle is unreliable
  // Share of gravity along the body's y axis where a robot starts to count as
  // lying on a side (about 30 degrees of roll) and where it fully does (about 55).
  constexpr double sideStart = 0.5;
  constexpr double sideFull = 0.8;
  constexpr double sideRateShare = 0.7;

  // Absurd readings (and NaN) come from a broken or missing sensor; count them as 0.
  double plausible(double value)
  {
    return value > -10000. && value < 10000. ? value : 0.;
  }

  void filter(double& angle, double& bias, double gyro, double accAngle)
  {
    const double predicted = angle + (gyro + bias) * dt;
    angle = gyroWeight * predicted + accWeight * accAngle;
    if(std::abs(angle) < biasFreezeAngle)
    {
      const double d = accAngle - predicted;
      if(d > -maxBiasGap && d < maxBiasGap)
        bias += biasRate * d;
      else if(d >= maxBiasGap)
        bias += biasRate * maxBiasGap;
      else if(d <= -maxBiasGap)
        bias -= biasRate * maxBiasGap;
    }
  }

  double limit(double angle)
  {
    if(!(angle >= -pi_2)) // NaN included
      return -pi_2;
    return angle > pi_2 ? pi_2 : angle;
  }
}

void TorsoAngleEstimator::execute()
{
  const SensorData& sensorData = *getSensorData();
  const Vector3<> acc(plausible(sensorData.acc.x), plausible(sensorData.acc.y), plausible(sensorData.acc.z));

  if(count == ringSize)
    sum -= samples[(index + 1) % ringSize];
  sum += acc;
  index = (index + 1) % ringSize;
  if(count < ringSize)
    ++count;
  samples[index] = acc;

  const Vector3<> mean = sum / static_cast<double>(count);
  const double accRoll = std::atan2(mean.y, mean.z);
  double accPitch = -std::atan2(mean.x, mean.z);
  double pitchRate = sensorData.gyro.y;

  // A robot lying on a side that rolls onto its back or front turns about its
  // long axis, which the gyroscope's x and y rates do not show: the estimate
  // would learn of the roll only through the accelerometer's small share,
  // seconds later. While gravity lies mostly along the body's y axis the roll
  // estimate is sound, so the exact pitch rate and the accelerometer's true
  // pitch are blended in. Upright, or flat on the front or back, nothing
  // changes. The rate counts only in part: with all of it a robot that landed
  // on its side from a dive was found on its back while it still rolled, and
  // the stand-up from the back started then tipped over after rising in about
  // one dive in eight.
  const double g = mean.abs();
  if(g > 1.)
  {
    const double side = std::clamp((std::abs(mean.y) / g - sideStart) / (sideFull - sideStart), 0., 1.);
    if(side > 0.)
    {
      const double exactRate = std::cos(roll) * sensorData.gyro.y - std::sin(roll) * sensorData.gyro.z;
      pitchRate += sideRateShare * side * (exactRate - sensorData.gyro.y);
      accPitch += side * (-std::atan2(mean.x, std::hypot(mean.y, mean.z)) - accPitch);
    }
  }

  filter(roll, rollBias, sensorData.gyro.x, accRoll);
  filter(pitch, pitchBias, pitchRate, accPitch);
  roll = limit(roll);
  pitch = limit(pitch);
}

void TorsoAngleEstimator::update(TorsoAngles& torsoAngles)
{
  torsoAngles.angleX = roll;
  torsoAngles.angleY = pitch;
  torsoAngles.calibrated = true;
}

void TorsoAngleEstimator::update(UprightVec& uprightVec)
{
  uprightVec.vec = RotationMatrix::fromRollPitchYaw(roll, pitch, 0.).c[2];
}

MAKE_MODULE(TorsoAngleEstimator)
