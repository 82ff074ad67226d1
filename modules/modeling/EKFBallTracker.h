#pragma once

#include "tools/kalman/EKFilter.h"

/**
 * Position (m) and velocity (m/s) of the ball along one axis of the robot
 * frame, for BallLocator; single precision. The module carries the state into
 * the robot's new frame with the odometry and hands it over with
 * setPrediction, so the filter only adds its own velocity over the fixed step
 * of 20 ms. The measurement is the position.
 */
class EKFBallTracker : public Kalman::EKFilter<float, 1ul, false, true, false>
{
public:
  static constexpr float timeStep = 0.02f; // s

  EKFBallTracker();

  /** The state carried into the current robot frame; called once per cycle before the time update. */
  void setPrediction(float position, float velocity);

  float position() const { return x(1); }
  float velocity() const { return x(2); }

protected:
  void setupProcessJacobian() override;
  void setupProcessNoiseJacobian() override;
  void setupProcessNoise() override;
  void setupMeasureJacobian() override;
  void setupMeasureNoiseJacobian() override;
  void setupMeasureNoise() override;
  void refreshProcessJacobian() override {}
  void refreshProcessNoise() override {}
  void refreshMeasureJacobian() override {}
  void predictState() override;
  void predictMeasurement() override;

private:
  float predictedPosition = 0.f; // m
  float predictedVelocity = 0.f; // m/s
};

/** The tracker of the robot's x axis (forward). */
class EKFBallTrackerX : public EKFBallTracker
{
};

/** The tracker of the robot's y axis (left). */
class EKFBallTrackerY : public EKFBallTracker
{
};
