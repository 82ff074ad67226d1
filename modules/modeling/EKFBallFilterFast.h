#pragma once

#include "modules/modeling/EKFBallFilter.h"

/** The ball filter whose position BallLocator2 publishes: noise drives the velocities only, friction 0.9. */
class EKFBallFilterFast : public EKFBallFilter
{
public:
  EKFBallFilterFast(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose,
                    const Odometry& odometry);

  void setParameters(Config& config) override;

protected:
  void setupProcessNoiseJacobian() override;
  void setupProcessNoise() override;
  void setupMeasureNoise() override;
};
