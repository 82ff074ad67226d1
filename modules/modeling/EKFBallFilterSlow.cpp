/*
 * Gives the shared ball prediction one noise source per state element, so positions gain
 * uncertainty directly and not just through the velocities.
 */
#include "modules/modeling/EKFBallFilterSlow.h"

EKFBallFilterSlow::EKFBallFilterSlow(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose,
                                     const Odometry& odometry)
  : EKFBallFilter(clampArea, frameInfo, robotPose, odometry)
{
  setDimensions(4, 1, 4, 2, 2);
}

void EKFBallFilterSlow::setParameters(Config& config)
{
  readParameters(config, "EKFBallFilterSlow_friction", 0.98);
}

void EKFBallFilterSlow::setupProcessNoiseJacobian()
{
  W.setDiagonal(1.0);
}

void EKFBallFilterSlow::setupProcessNoise()
{
  // Q follows the state order, positions at 1 and 3, because W is the identity.
  Q(1, 1) = 0.1;
  Q(2, 2) = 1.0;
  Q(3, 3) = 0.1;
  Q(4, 4) = 1.0;
}

void EKFBallFilterSlow::setupMeasureNoise()
{
  R(1, 1) = 0.01; // rad^2
  R(2, 2) = 0.01; // m^2
}
