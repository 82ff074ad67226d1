#include "modules/modeling/EKFBallFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math/Common.h"

namespace
{
constexpr double maxSpeed = 1.0; // m/s per axis after a prediction

double limit(double value, double bound)
{
  return std::max(-bound, std::min(bound, value));
}
} // namespace

EKFBallFilter::EKFBallFilter(const Area& clampArea, const FrameInfo& frameInfo, const Pose2D& robotPose,
                             const Odometry& odometry)
  : clampArea(clampArea), frameInfo(frameInfo), robotPose(robotPose), odometry(odometry)
{}

void EKFBallFilter::readParameters(Config& config, const char* frictionKey, double defaultFriction)
{
  // A negative bound would turn into a huge one in the unsigned comparison of the time step.
  maxElapsedTime = std::max(0, config.getInt("max_elapsed_time_ms", 30));
  friction = config.getDouble(frictionKey, defaultFriction);
  lastOdometry = odometry.pose;
}

void EKFBallFilter::rememberCycle()
{
  lastOdometry = odometry.pose;
  lastFrameTime = frameInfo.timeMs;
}

void EKFBallFilter::setupProcessJacobian()
{
  // A(1,2) and A(3,4) depend on the time step: refreshProcessJacobian.
  A(1, 1) = 1.0;
  A(2, 2) = friction;
  A(3, 3) = 1.0;
  A(4, 4) = friction;
}

void EKFBallFilter::setupMeasureNoiseJacobian()
{
  V(1, 1) = 1.0;
  V(2, 2) = 1.0;
}

void EKFBallFilter::prepareProcess()
{
  // Unsigned difference: a clock that went backwards gives the largest step.
  const std::uint32_t elapsed = static_cast<std::uint32_t>(frameInfo.timeMs) - static_cast<std::uint32_t>(lastFrameTime);
  dt = std::min(elapsed, static_cast<std::uint32_t>(maxElapsedTime)) / 1000.0;
}

void EKFBallFilter::refreshProcessJacobian()
{
  A(1, 2) = dt;
  A(3, 4) = dt;
}

void EKFBallFilter::predictState()
{
  // The robot's motion since the previous cycle, in the previous robot frame.
  const double turn = normalizeAngle(odometry.pose.rotation - lastOdometry.rotation);
  const Vector2<> offset = (odometry.pose.translation - lastOdometry.translation).rotate(-lastOdometry.rotation);

  // The ball in the new robot frame; velocities are not turned.
  Vector2<> p = (Vector2<>(x(1), x(3)) - offset).rotate(-turn);

  // Keep the ball on the field widened by a line width.
  Vector2<> onField = robotPose * p;
  onField.x = clampArea[0].limit(onField.x);
  onField.y = clampArea[1].limit(onField.y);
  p = robotPose.inverse() * onField;

  // The position needs no bound of its own: the clamp area keeps it on the
  // field. A bound of a few metres per axis would pull a ball seen farther
  // away back towards the robot between two sightings (the server sends one
  // every third cycle), and the next sighting, linearised there, would leave
  // it metres off with full confidence.
  const double vx = x(2), vy = x(4);
  x(1) = p.x + vx * dt;
  x(2) = limit(friction * vx, maxSpeed);
  x(3) = p.y + vy * dt;
  x(4) = limit(friction * vy, maxSpeed);
}

void EKFBallFilter::refreshMeasureJacobian()
{
  // The small addend keeps H finite for a ball right at the robot; the value
  // is 1e-5 as a float.
  const double s = x(1) * x(1) + x(3) * x(3) + static_cast<double>(1e-5f);
  const double root = std::sqrt(s);
  H(1, 1) = -x(3) / s;
  H(1, 3) = x(1) / s;
  H(2, 1) = x(1) / root;
  H(2, 3) = x(3) / root;
}

void EKFBallFilter::predictMeasurement()
{
  predicted(1) = std::atan2(x(3), x(1));
  predicted(2) = std::sqrt(x(1) * x(1) + x(3) * x(3));
}

void EKFBallFilter::adjustInnovation()
{
  // A ball seen just left of straight behind and predicted just right of it
  // differ by almost 2 pi in bearing but lie close together.
  innovation(1) = normalizeAngle(innovation(1));
}
