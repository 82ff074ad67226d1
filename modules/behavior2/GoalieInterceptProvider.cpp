/*
 * Collects ball samples until twelve are held, then turns them in each cycle into a velocity, a
 * crossing point on a fixed line and the time until the ball gets there. A median-based line fit
 * supplies each crossing, and a second history averages the crossings into the reported point. The
 * debouncer runs last because it reads the velocity just written. It keeps its counter and state
 * in the output, which therefore has to persist between cycles.
 */
#include "modules/behavior2/GoalieInterceptProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "math/MVException.h"
#include "framework/Logging.h"

namespace
{
// 12 * 11 / 2 = 66, the room needed when no pair is left out.
constexpr int numOfPairs = GoalieInterceptProvider::historySize * (GoalieInterceptProvider::historySize - 1) / 2;
// m: a history whose root-mean-square distance from the newest sample stays
// within this is a ball at rest (observation noise).
constexpr double stillSpread = 0.3;
// m: sample pairs closer than this in x give no usable slope (a vertical or
// undefined one); they are left out of the median.
constexpr double minSlopeRun = 1e-6;
// m/s: faster estimates are outliers, no simulated ball rolls that fast.
constexpr double maxBallSpeed = 10.0;
// m/s: the Kalman estimate counts slower balls as still.
constexpr double minFilterSpeed = 1.5;
constexpr double noIntercept = std::numeric_limits<double>::infinity();
} // namespace

void GoalieInterceptProvider::init()
{
  logging::info("%s", "GoalieInterceptProvider init\n");
  lastUpdateTime = 0.0;
  reset();
}

void GoalieInterceptProvider::update(GoalieBallIntercept& intercept)
{
  const int playMode = getGamestate()->playmodeInt;
  // Only the Kalman filter restarts with a new play mode; both histories carry on.
  if(playMode != lastPlayMode)
    reset();

  const BallPos& ball = *getBallPos();
  ballHistory.push({ball.absPos, ball.confidence, getFrameInfo()->time});
  // The fit divides by historySize and indexes up to it, so it needs every slot filled. Until then
  // only the confidence is written.
  if(!ballHistory.full())
  {
    intercept.ballConfidence = 0.0;
    return;
  }
  fitBallLine(intercept);
  debounceMotion(intercept);
  // Set after the estimate, because filterUpdate measures its time step from the previous value.
  lastUpdateTime = getFrameInfo()->time;
  lastPlayMode = playMode;
}

void GoalieInterceptProvider::debounceMotion(GoalieBallIntercept& intercept) const
{
  // Comparing with exact zero works because the fit writes a zero vector for a resting ball or a
  // rejected speed.
  const bool moving = intercept.velocity.x != 0.0 || intercept.velocity.y != 0.0;
  if(intercept.movingState == 0)
  {
    // With a threshold of 3, three moving cycles in a row switch the state on; a still one
    // restarts the count.
    intercept.movingCounter = moving ? intercept.movingCounter + 1 : 0;
    if(intercept.movingCounter >= intercept.movingThreshold)
      intercept.movingState = 1;
  }
  else
  {
    // One moving cycle refills the counter, so the state drops only after movingThreshold still
    // cycles in a row.
    intercept.movingCounter = moving ? intercept.movingThreshold : intercept.movingCounter - 1;
    if(intercept.movingCounter == 0)
      intercept.movingState = 0;
  }
}

void GoalieInterceptProvider::fitBallLine(GoalieBallIntercept& intercept)
{
  intercept.ballConfidence = meanConfidence();
  // A ball advancing 0.05 m per sample has a spread of 0.05 * sqrt(506 / 12) = 0.325 m and is
  // fitted. At or below the limit, the earlier point and time stay untouched.
  if(historySpread() <= stillSpread)
  {
    intercept.velocity = Vector2<>();
    return;
  }

  const BallSample& newest = ballHistory.back(0);
  const BallSample& oldest = ballHistory.back(historySize - 1);
  double slope = 0.0, offset = 0.0;
  const bool crosses = fitLine(slope, offset);

  // Along the motion from the oldest to the newest sample.
  const Vector2<> motion = newest.position - oldest.position;
  Vector2<> direction = crosses ? Vector2<>(1.0, slope) : Vector2<>(0.0, motion.y);
  // The test is the dot product of (1, slope) and the motion: slope 0.5 with motion (-2, -1) gives
  // -2.5, so the direction is flipped.
  if(crosses && slope * motion.y + motion.x < 0.0)
    direction = -direction;
  direction.normalize();

  Vector2<> v;
  double y = 0.0;
  const double dt = newest.time - oldest.time;
  // If either condition fails, v and y stay zero and the time becomes infinite. Otherwise 1.1 m in
  // 0.22 s gives 5 m/s.
  if(getFallState()->orientation == FallOrientation::upright && dt > 0.0)
  {
    v = direction * (motion.abs() / dt);
    if(v.abs() <= maxBallSpeed)
      y = slope * interceptLineX + offset;
    else
      v = Vector2<>();
  }
  intercept.velocity = v;

  // A ball running parallel to the line never crosses it.
  if(!crosses)
  {
    intercept.timeToIntercept = noIntercept;
    return;
  }
  // A rejected speed enters the history too, with y = 0, and draws the mean towards the middle.
  interceptHistory.push(Vector2<>(interceptLineX, y));
  intercept.interceptPoint = meanInterceptPoint();
  intercept.timeToIntercept = timeToReach(intercept.interceptPoint, v);
}

bool GoalieInterceptProvider::fitLine(double& slope, double& offset) const
{
  std::array<double, numOfPairs> slopes;
  int count = 0;
  for(int i = 0; i < historySize; ++i)
    for(int j = i + 1; j < historySize; ++j)
    {
      // Swapping the two samples flips both signs, so the slope does not depend on which is newer.
      const Vector2<> d = ballHistory.back(j).position - ballHistory.back(i).position;
      if(std::abs(d.x) >= minSlopeRun)
        slopes[static_cast<std::size_t>(count++)] = d.y / d.x;
    }
  if(count == 0)
    return false;
  // Only the first count entries hold values; the rest of the array is uninitialised.
  std::sort(slopes.begin(), slopes.begin() + count);
  // With all 66 pairs this is the 34th smallest slope, so a few stray samples hardly shift it.
  slope = slopes[static_cast<std::size_t>(count / 2)];

  std::array<double, historySize> offsets;
  for(int k = 0; k < historySize; ++k)
  {
    const Vector2<>& p = ballHistory.back(k).position;
    offsets[static_cast<std::size_t>(k)] = p.y - slope * p.x;
  }
  std::sort(offsets.begin(), offsets.end());
  offset = offsets[historySize / 2];
  return true;
}

double GoalieInterceptProvider::timeToReach(const Vector2<>& point, const Vector2<>& velocity) const
{
  const double speed = velocity.abs();
  return speed > 0.0 ? (point - getBallPos()->absPos).abs() / speed : noIntercept;
}

void GoalieInterceptProvider::reset()
{
  const Vector2<>& ball = getBallPos()->absPos;
  filterState = Vector<4, double>(ball.x, ball.y, 0.0, 0.0);
  filterCovariance = Matrix<4, 4, double>();
  // Large variances mark the velocity as unknown, so the zero start soon yields to measurements.
  filterCovariance[2][2] = 1000.0;
  filterCovariance[3][3] = 1000.0;
  // Constant velocity, one filter step per update.
  filterTransition = Matrix<4, 4, double>::identity();
  filterTransition[2][0] = 1.0;
  filterTransition[3][1] = 1.0;
  // Only the position is observed.
  filterMeasurement = Matrix<2, 4, double>();
  filterMeasurement[0][0] = 1.0;
  filterMeasurement[1][1] = 1.0;
  filterMeasurementNoise = Matrix<2, 2, double>::identity();
  filterProcessNoise = Matrix<4, 4, double>::identity() * 0.01;
  filterIdentity = Matrix<4, 4, double>::identity();
}

void GoalieInterceptProvider::filterUpdate(GoalieBallIntercept& intercept)
{
  const Vector2<>& ball = getBallPos()->absPos;
  const Matrix<4, 2, double> ht = filterMeasurement.transpose();
  const Matrix<2, 2, double> s = filterMeasurement * filterCovariance * ht + filterMeasurementNoise;
  Matrix<2, 2, double> sInverse;
  try
  {
    sInverse = s.invert();
  }
  catch(const MVException&)
  {
    return; // a degenerate covariance: keep the last estimate
  }
  const Matrix<4, 2, double> gain = filterCovariance * ht * sInverse;
  const Vector<2, double> innovation = Vector<2, double>(ball.x, ball.y) - filterMeasurement * filterState;
  filterState += gain * innovation;
  filterCovariance = (filterIdentity - gain * filterMeasurement) * filterCovariance;
  // Correction precedes prediction, so the stored state is the one expected at the next step.
  filterState = filterTransition * filterState;
  filterCovariance = filterTransition * filterCovariance * filterTransition.transpose() + filterProcessNoise;

  Vector2<> v(filterState[2], filterState[3]);
  const double dt = getFrameInfo()->time - lastUpdateTime;
  // Converts from metres per step: 0.04 m in a 0.02 s cycle is 2 m/s.
  if(dt != 0.0)
    v /= dt;
  double t = (interceptLineX - ball.x) / v.x;
  const Vector2<> noPoint(interceptLineX, 0.0);
  Vector2<> point = ball + v * t;
  // A zero v.x makes t infinite or NaN, so the point computed from it must be replaced.
  if(v.abs() < minFilterSpeed || getFallState()->orientation != FallOrientation::upright || !std::isfinite(t))
  {
    point = noPoint;
    v = Vector2<>();
  }
  const double halfGoal = getFieldDimensions()->goalWidth / 2.0;
  point.y = std::clamp(point.y, -halfGoal, halfGoal);
  if(v.abs() > maxBallSpeed)
  {
    point = noPoint;
    v = Vector2<>();
  }
  intercept.velocity = v;
  intercept.interceptPoint = point;
  intercept.timeToIntercept = std::isfinite(t) ? t : noIntercept;
}

Vector2<> GoalieInterceptProvider::weightedMeanPosition() const
{
  Vector2<> sum;
  double weights = 0.0;
  for(int k = 0; k < historySize; ++k)
  {
    const BallSample& sample = ballHistory.back(k);
    sum += sample.position * sample.confidence;
    weights += sample.confidence;
  }
  // Zero total weight returns the undivided sum instead of dividing by zero.
  return weights != 0.0 ? sum / weights : sum;
}

double GoalieInterceptProvider::historySpread() const
{
  const Vector2<>& newest = ballHistory.back(0).position;
  double sum = 0.0;
  for(int k = 0; k < historySize; ++k)
    sum += (ballHistory.back(k).position - newest).squareAbs();
  return std::sqrt(sum / historySize);
}

double GoalieInterceptProvider::meanConfidence() const
{
  double sum = 0.0;
  for(int k = 0; k < historySize; ++k)
    sum += ballHistory.back(k).confidence;
  return sum / historySize;
}

Vector2<> GoalieInterceptProvider::meanInterceptPoint() const
{
  Vector2<> sum;
  const int n = interceptHistory.size();
  for(int k = 0; k < n; ++k)
    sum += interceptHistory.back(k);
  // Divides by the actual count, since this history fills only while a crossing is found.
  // Crossings of an earlier roll count until newer ones displace them.
  return n > 0 ? sum / static_cast<double>(n) : sum;
}

MAKE_MODULE(GoalieInterceptProvider)
