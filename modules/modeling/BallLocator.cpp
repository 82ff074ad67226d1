/*
 * Tracks the ball relative to the robot by carrying the last estimate into the current robot frame
 * and then correcting it. The execute step drives one tracker per axis and stores the result; both
 * update methods only copy that result out. The last measurement, odometry and confidence live on
 * between cycles.
 */
#include "modules/modeling/BallLocator.h"

#include <cmath>

#include "math/Common.h"

void BallLocator::init()
{
  EKFBallTracker::Vector x0(2);
  EKFBallTracker::Matrix p0(2, 2, 0.0001f);
  trackerX.initialise(x0, p0);
  trackerY.initialise(x0, p0);
  ballConfidence = 1.0;
  lastSeenTime = 0.0;
}

bool BallLocator::nearBall(double x, double y, double& pushedX)
{
  // A ball within 10 cm on both axes counts as in front of (or behind) the
  // robot at 10 cm: nearer, the robot cannot see it reliably.
  if(!(std::fabs(x) < 0.1 && std::fabs(y) < 0.1) || (x == 0.0 && y == 0.0))
    return false;
  // The angle is taken from the x axis: (0.05, 0.02) gives about 0.38 rad and 0.1, (0.02, 0.05)
  // about 1.19 rad and -0.1. The origin is excluded above because it would divide by zero.
  const float angle = std::acos(static_cast<float>(x / std::sqrt(x * x + y * y)));
  pushedX = angle < static_cast<float>(pi_4) ? 0.1 : -0.1;
  return true;
}

void BallLocator::execute()
{
  const bool seen = getBallPerceptPolar()->seen;
  const Vector3<>& percept = getBallPercept()->pos;
  if(seen)
    lastMeasurement = Vector2<>(percept.x, percept.y);
  nearBall(lastMeasurement.x, lastMeasurement.y, lastMeasurement.x);

  // The robot's motion since the previous cycle, in the previous robot frame.
  const Pose2D& odometry = getOdometry()->pose;
  const double turn = normalizeAngle(odometry.rotation - lastOdometry.rotation);
  // Rotating by the old heading turns the odometry difference into robot axes: at a heading of 90
  // degrees, a step of (0, 0.1) becomes (0.1, 0).
  const Vector2<> offset = (odometry.translation - lastOdometry.translation).rotate(-lastOdometry.rotation);

  const Vector2<> position(trackerX.position(), trackerY.position());
  const Vector2<> velocity(trackerX.velocity(), trackerY.velocity());
  nearBall(position.x, position.y, lastMeasurement.x);

  const Vector2<> carried = (position - offset).rotate(-turn);
  const Vector2<> turnedVelocity = Vector2<>(velocity).rotate(-turn);
  // Must precede timeUpdate, which continues from the state set here. A ball 1.0 m ahead is at 0.9
  // m after a straight 0.1 m step.
  trackerX.setPrediction(static_cast<float>(carried.x), static_cast<float>(turnedVelocity.x));
  trackerY.setPrediction(static_cast<float>(carried.y), static_cast<float>(turnedVelocity.y));

  const EKFBallTracker::Vector u(0);
  EKFBallTracker::Vector zx(1), zy(1);
  bool measure = false;
  const double now = getFrameInfo()->time;
  if(seen)
  {
    zx(1) = static_cast<float>(percept.x);
    zy(1) = static_cast<float>(percept.y);
    measure = true;
    ballConfidence = 1.0;
    lastSeenTime = now;
  }
  else if(now - lastSeenTime <= remeasureAfter)
    ballConfidence *= 0.95;
  else
  {
    zx(1) = static_cast<float>(lastMeasurement.x);
    zy(1) = static_cast<float>(lastMeasurement.y);
    measure = true;
    ballConfidence *= 0.9;
  }
  trackerX.timeUpdate(u);
  if(measure)
    trackerX.measurementUpdate(zx);
  trackerY.timeUpdate(u);
  if(measure)
    trackerY.measurementUpdate(zy);

  relativeBall = Vector2<>(trackerX.position(), trackerY.position());
  fieldBall = getLocalRobotPose()->pose * relativeBall;
  // Stored last, because the step above needs the previous cycle's value.
  lastOdometry = odometry;
}

void BallLocator::fill(BallPosData& ball) const
{
  ball.relativePos = relativeBall;
  ball.absPos = fieldBall;
  ball.confidence = ballConfidence;
}

void BallLocator::update(BallPos& ballPos)
{
  fill(ballPos);
}

void BallLocator::update(LocalBallPos& localBallPos)
{
  fill(localBallPos);
}

MAKE_MODULE(BallLocator)
