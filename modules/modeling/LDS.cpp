#include "modules/modeling/LDS.h"

LDS::LDS(double transitionNoise, double emissionNoise, const Area& field, double dt)
  : dt(dt), q(transitionNoise * transitionNoise), r(emissionNoise * emissionNoise), field(field)
{
  setDimensions(6, 1, 6, 2, 2);
}

void LDS::setupProcessJacobian()
{
  for(std::size_t i = 1; i <= 6; ++i)
    A(i, i) = 1.0;
}

void LDS::refreshProcessJacobian()
{
  A(1, 5) = dt; // velocity from acceleration
  A(2, 1) = dt; // position from velocity
  A(3, 6) = dt;
  A(4, 3) = dt;
}

void LDS::setupProcessNoiseJacobian()
{
  W.setDiagonal(1.0);
}

void LDS::setupProcessNoise()
{
  Q.setDiagonal(q);
}

void LDS::setupMeasureJacobian()
{
  H(1, 2) = 1.0;
  H(2, 4) = 1.0;
}

void LDS::setupMeasureNoiseJacobian()
{
  V.setDiagonal(1.0);
}

void LDS::setupMeasureNoise()
{
  R(1, 1) = r;
  R(2, 2) = r;
}

void LDS::predictState()
{
  // Each position moves with the old velocity, each velocity with the old acceleration.
  const double vx = x(1), px = x(2), vy = x(3), py = x(4), ax = x(5), ay = x(6);
  x(1) = vx + dt * ax;
  x(2) = px + dt * vx;
  x(3) = vy + dt * ay;
  x(4) = py + dt * vy;
  if(!field[0].isInside(x(2)) || !field[1].isInside(x(4)))
  {
    // The ball stops at the edge of the field rectangle.
    x(2) = field[0].limit(x(2));
    x(4) = field[1].limit(x(4));
    x(1) = x(3) = x(5) = x(6) = 0.0;
  }
}

void LDS::predictMeasurement()
{
  predicted(1) = field[0].limit(x(2));
  predicted(2) = field[1].limit(x(4));
}
