#pragma once

#include "modules/modeling/EKFBallFilter.h"

/** The ball filter whose state BallLocator2 publishes as position and velocity: noise on every element, friction 0.98. */
class EKFBallFilterSlow : public EKFBallFilter
{
public:
  EKFBallFilterSlow(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose,
                    const Odometry& odometry);

  void setParameters(Config& config) override;

protected:
  void setupProcessNoiseJacobian() override;
  void setupProcessNoise() override;
  void setupMeasureNoise() override;
};
