#pragma once

#include <array>

#include "framework/Config.h"
#include "math/Pose2D.h"
#include "math/Range.h"
#include "modules/body/representations/Odometry.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "tools/kalman/EKFilter.h"

/**
 * The ball relative to the robot for BallLocator2. State (indices from 1):
 * x1 ball x (m), x2 its velocity along x (m/s), x3 ball y (m), x4 its velocity
 * along y (m/s), robot frame (x forward, y left). Input: one element, unused.
 * Measurement: 1 bearing (rad, counter-clockwise from the robot's x axis),
 * 2 distance on the ground (m).
 *
 * The prediction carries the ball into the robot's new frame with the
 * odometry step since the previous cycle, keeps it inside the clamp area on
 * the field (through the robot's own pose) and moves it by its velocity, which
 * decays by `friction` per prediction. The subclasses give the noise model.
 */
class EKFBallFilter : public Kalman::EKFilter<double, 1ul, false, true, false>
{
public:
  using Area = std::array<Range<>, 2>; // field coordinates (m): x range, then y range

  /** The references must outlive the filter: the module's clamp area and the process's representations. */
  EKFBallFilter(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose, const Odometry& odometry);

  /** Reads the time-step bound and the subclass's friction; takes the current odometry as the reference. */
  virtual void setParameters(Config& config) = 0;

  /** After every executed cycle: the odometry and time the next prediction starts from. */
  void rememberCycle();

  double getFriction() const { return friction; }

protected:
  void setupProcessJacobian() override;
  void setupMeasureNoiseJacobian() override;
  void prepareProcess() override;
  void refreshProcessJacobian() override;
  void predictState() override;
  void refreshMeasureJacobian() override;
  void predictMeasurement() override;
  void adjustInnovation() override;

  /** The shared part of setParameters. */
  void readParameters(Config& config, const char* frictionKey, double defaultFriction);

  double friction = 0.0;  // factor on both velocities per prediction
  int lastFrameTime = 0;  // ms, FrameInfo time of the previous executed cycle
  int maxElapsedTime = 0; // ms, upper bound of the time step

private:
  const Area& clampArea;
  const FrameInfo& frameInfo;
  const Pose2D& robotPose; // LocalRobotPose, field coordinates
  const Odometry& odometry;
  Pose2D lastOdometry;
  double dt = 0.0; // s, of the current time update
};
