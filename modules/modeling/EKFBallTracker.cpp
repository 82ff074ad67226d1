/*
 * Runs a linear filter for one axis whose state prediction starts from the values handed over by
 * setPrediction, while the covariance follows the constant A.
 */
#include "modules/modeling/EKFBallTracker.h"

EKFBallTracker::EKFBallTracker()
{
  setDimensions(2, 0, 2, 1, 1);
}

void EKFBallTracker::setPrediction(float position, float velocity)
{
  predictedPosition = position;
  predictedVelocity = velocity;
}

void EKFBallTracker::setupProcessJacobian()
{
  A(1, 1) = 1.f;
  A(1, 2) = timeStep;
  A(2, 2) = 1.f;
}

void EKFBallTracker::setupProcessNoiseJacobian()
{
  W.setDiagonal(1.f);
}

void EKFBallTracker::setupProcessNoise()
{
  Q(1, 1) = 0.01f;
  Q(2, 2) = 0.01f;
}

void EKFBallTracker::setupMeasureJacobian()
{
  H(1, 1) = 1.f;
}

void EKFBallTracker::setupMeasureNoiseJacobian()
{
  V(1, 1) = 1.f;
}

void EKFBallTracker::setupMeasureNoise()
{
  R(1, 1) = 0.001f; // m^2
}

// From a handed-over 1.0 m and an old velocity of 0.5 m/s, x(1) becomes 1.0 + 0.5 * 0.02 = 1.01 m.
void EKFBallTracker::predictState()
{
  // x(2) is still the velocity before this step.
  x(1) = predictedPosition + x(2) * timeStep;
  x(2) = predictedVelocity;
}

void EKFBallTracker::predictMeasurement()
{
  predicted(1) = x(1);
}
