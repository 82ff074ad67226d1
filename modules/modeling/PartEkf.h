#pragma once

#include "math/Vector2.h"
#include "tools/kalman/EKFilter.h"

/**
 * One opponent's head relative to the own robot, for AgentLocator. State
 * (indices from 1): x1..x3 head position (m; x forward, y left, z up, z with
 * the camera height of 0.47 m added), x4..x6 its velocity (m/s). No input.
 * Measurement: the head position (x, y, z).
 *
 * The module carries x1, x2 into the robot's current frame before every time
 * update (carriedPosition); the prediction adds the velocity over a fixed
 * step of 20 ms. In the covariance the velocity enters the position with
 * weight 1, which keeps the filter quick to follow a new sighting.
 */
class PartEkf : public Kalman::EKFilter<double, 1ul, false, true, false>
{
public:
  PartEkf();

  Vector2<> carriedPosition; // m, previous x1, x2 in the current robot frame
  double timeStep = 0.02;    // s

protected:
  void setupProcessJacobian() override;
  void setupProcessNoiseJacobian() override;
  void setupProcessNoise() override;
  void setupMeasureJacobian() override;
  void setupMeasureNoiseJacobian() override;
  void setupMeasureNoise() override;
  void refreshProcessJacobian() override {}
  void predictState() override;
  void refreshMeasureJacobian() override {}
  void predictMeasurement() override;
};
