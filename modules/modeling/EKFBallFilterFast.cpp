/*
 * Drives the shared ball prediction with two noise sources that enter the velocities alone, so
 * position uncertainty grows only through the time-step terms of A.
 */
#include "modules/modeling/EKFBallFilterFast.h"

EKFBallFilterFast::EKFBallFilterFast(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose,
                                     const Odometry& odometry)
  : EKFBallFilter(clampArea, frameInfo, robotPose, odometry)
{
  // Two process noises for four states: W is 4x2, Q 2x2.
  setDimensions(4, 1, 2, 2, 2);
}

void EKFBallFilterFast::setParameters(Config& config)
{
  readParameters(config, "EKFBallFilterFast_friction", 0.9);
}

void EKFBallFilterFast::setupProcessNoiseJacobian()
{
  W(2, 1) = 1.0;
  W(4, 2) = 1.0;
}

void EKFBallFilterFast::setupProcessNoise()
{
  Q(1, 1) = 0.5;
  Q(2, 2) = 0.5;
}

void EKFBallFilterFast::setupMeasureNoise()
{
  R(1, 1) = 0.01; // rad^2
  R(2, 2) = 0.01; // m^2
}
