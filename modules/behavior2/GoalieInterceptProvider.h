#pragma once

#include <array>

#include "framework/Module.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/GoalieBallIntercept.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(GoalieInterceptProvider)
  REQUIRES(BallPos)
  REQUIRES(FrameInfo)
  REQUIRES(RobotPose)   // scheduling only
  REQUIRES(BallPercept) // scheduling only
  REQUIRES(Gamestate)
  REQUIRES(FallState)
  REQUIRES(FieldDimensions)
  PROVIDES(GoalieBallIntercept)
END_MODULE

/**
 * Predicts where a rolling ball crosses the line x = -15 m in front of the
 * own goal: a robust straight-line fit (median of the pairwise slopes)
 * through the last 12 ball observations, the crossing averaged over the last
 * 12 predictions. A constant-velocity Kalman filter over the ball is kept
 * ready as an alternative estimator (filterUpdate) but not used.
 * Prints "GoalieInterceptProvider init" once at start.
 */
class GoalieInterceptProvider : public GoalieInterceptProviderBase
{
public:
  static constexpr int historySize = 12;
  /** m, field x of the line whose crossing is predicted. */
  static constexpr double interceptLineX = -15.0;

  /** Fixed-size history: the newest element is k = 0, the oldest of a full history k = size - 1. */
  template <class T>
  class History
  {
  public:
    void push(const T& value)
    {
      current = (current + 1) % historySize;
      elements[static_cast<std::size_t>(current)] = value;
      if(numberOfEntries < historySize)
        ++numberOfEntries;
    }
    const T& back(int k) const
    {
      return elements[static_cast<std::size_t>((current - k + historySize) % historySize)];
    }
    int size() const { return numberOfEntries; }
    bool full() const { return numberOfEntries == historySize; }

  private:
    std::array<T, historySize> elements{};
    int current = historySize - 1;
    int numberOfEntries = 0;
  };

  struct BallSample
  {
    Vector2<> position;      // m, field
    double confidence = 0.0; // from BallPos
    double time = 0.0;       // s, FrameInfo
  };

  void init() override;
  void update(GoalieBallIntercept& intercept) override;

  /** Re-initialises the Kalman filter at the current ball position, at rest. */
  void reset();
  /** The line fit through the ball history; needs a full history. */
  void fitBallLine(GoalieBallIntercept& intercept);
  /** One Kalman measurement update and prediction; writes velocity, interceptPoint and timeToIntercept. */
  void filterUpdate(GoalieBallIntercept& intercept);

  Vector2<> weightedMeanPosition() const;
  double historySpread() const;
  double meanConfidence() const;
  Vector2<> meanInterceptPoint() const;

private:
  /** Median slope and intercept of the line through the history; false when every pair is near-vertical. */
  bool fitLine(double& slope, double& offset) const;
  void debounceMotion(GoalieBallIntercept& intercept) const;
  /** Seconds until the ball reaches the intercept point; infinite when it does not move. */
  double timeToReach(const Vector2<>& point, const Vector2<>& velocity) const;

  History<BallSample> ballHistory;
  History<Vector2<>> interceptHistory;
  double lastUpdateTime = 0.0; // s
  int lastPlayMode = 0;

  // Kalman state (x, y, vx, vy): m, and m per filter step.
  Vector<4, double> filterState;
  Matrix<4, 4, double> filterCovariance;
  Matrix<4, 4, double> filterTransition;
  Matrix<2, 4, double> filterMeasurement;
  Matrix<2, 2, double> filterMeasurementNoise;
  Matrix<4, 4, double> filterProcessNoise;
  Matrix<4, 4, double> filterIdentity;
};
