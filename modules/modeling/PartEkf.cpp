/*
 * Fills in a constant-velocity motion model whose matrices are plain constants, so only the state
 * and the expected measurement are computed in each step. The velocities x(4) to x(6) pass through
 * a prediction unchanged.
 */
#include "modules/modeling/PartEkf.h"

PartEkf::PartEkf()
{
  setDimensions(6, 0, 6, 3, 3);
  Vector x0(6, 0.1);
  Matrix p0(6, 6);
  p0.setDiagonal(1.0);
  initialise(x0, p0);
}

void PartEkf::setupProcessJacobian()
{
  for(std::size_t i = 1; i <= 6; ++i)
    A(i, i) = 1.0;
  for(std::size_t i = 1; i <= 3; ++i)
    A(i, i + 3) = 1.0;
}

void PartEkf::setupProcessNoiseJacobian()
{
  W.setDiagonal(1.0);
}

void PartEkf::setupProcessNoise()
{
  const double variances[6] = {1.0, 1.0, 1.0, 3.0, 3.0, 2.0};
  for(std::size_t i = 1; i <= 6; ++i)
    Q(i, i) = variances[i - 1];
}

void PartEkf::setupMeasureJacobian()
{
  for(std::size_t i = 1; i <= 3; ++i)
    H(i, i) = 1.0;
}

void PartEkf::setupMeasureNoiseJacobian()
{
  V.setDiagonal(1.0);
}

void PartEkf::setupMeasureNoise()
{
  R.setDiagonal(1.0); // m^2
}

void PartEkf::predictState()
{
  x(1) = carriedPosition.x + x(4) * timeStep;
  x(2) = carriedPosition.y + x(5) * timeStep;
  // The height has no carried counterpart, as planar robot motion does not change it, so it
  // continues from its own last value.
  x(3) = x(3) + x(6) * timeStep;
}

void PartEkf::predictMeasurement()
{
  predicted(1) = x(1);
  predicted(2) = x(2);
  predicted(3) = x(3);
}
