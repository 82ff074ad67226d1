#pragma once

#include <array>

#include "math/Range.h"
#include "tools/kalman/EKFilter.h"

/**
 * The ball on the field for WorldModelProvider: a linear filter with constant
 * acceleration, in field coordinates of the own team (m). State (indices
 * from 1): x1 velocity along x (m/s), x2 position x, x3 velocity along y
 * (m/s), x4 position y, x5 acceleration along x (m/s^2), x6 acceleration
 * along y. Input: one element, unused. Measurement: a field position (x, y).
 *
 * A predicted position outside the field rectangle is put on its edge and
 * stops the ball (velocities and accelerations 0). The range-checked variant
 * of the kit: every element access is checked.
 */
class LDS : public Kalman::EKFilter<double, 1ul, false, true, true>
{
public:
  using Area = std::array<Range<>, 2>; // field coordinates (m): x range, then y range

  /**
   * transitionNoise and emissionNoise are standard deviations; the field
   * rectangle must outlive the filter; dt (s) is the first time step.
   */
  LDS(double transitionNoise, double emissionNoise, const Area& field, double dt);

  /** The time step (s) of the next time update. */
  void setTimeStep(double dt) { this->dt = dt; }

protected:
  void setupProcessJacobian() override;
  void setupProcessNoiseJacobian() override;
  void setupProcessNoise() override;
  void setupMeasureJacobian() override;
  void setupMeasureNoiseJacobian() override;
  void setupMeasureNoise() override;
  void refreshProcessJacobian() override;
  void predictState() override;
  void predictMeasurement() override;

private:
  double dt; // s
  double q;  // variance of the process noise
  double r;  // m^2, variance of the measurement noise
  const Area& field;
};
