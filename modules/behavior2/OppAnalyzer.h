#pragma once

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/behavior2/RunningMean.h"
#include "modules/behavior2/representations/OppInfo.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"

MODULE(OppAnalyzer)
  REQUIRES(FrameInfo)
  REQUIRES(Gamestate)
  REQUIRES(BallPos)
  REQUIRES(OtherRobots)
  PROVIDES(OppInfo)
END_MODULE

/**
 * Learns how fast the opponents close in on a ball that lies still (in play
 * on) and from that estimates how long the quickest opponent needs to reach
 * the ball. Until a first approach has been measured there is no speed to
 * divide by: the time is then reported as 100000 ms, the value that also
 * stands for "no opponent".
 */
class OppAnalyzer : public OppAnalyzerBase
{
public:
  /** Reported while nothing better is known (no opponent, no speed sample), ms. */
  static constexpr double unknownTimeToBall = 100000.0;

  void update(OppInfo& oppInfo) override;

private:
  /** Follows the nearest opponent's approach to the still ball; an ended approach gives a speed sample. */
  void trackApproach(const Vector2<>& ball, int now);
  /** Time (s) the quickest opponent needs to the ball at `speed` (m/s), standing up included. */
  double quickestTimeToBall(const Vector2<>& ball, double speed);

  /** Entries of an approach that the speed leaves out of the distance (not of the time). */
  static constexpr int skippedEntries = 5;
  /** Shortest approach, in cycles, that gives a speed sample. */
  static constexpr int minApproachEntries = 10;

  RunningMean<10> distances;     // nearest opponent's distance to the ball, m, last 10 cycles
  double previousSmoothed = 0.0; // m
  Vector2<> previousBall;        // field coordinates, m

  // The current approach: the smoothed distances of consecutive cycles. Only
  // its length, its sixth and its last entry enter the speed, so only those
  // are kept (no list that grows while an opponent walks).
  int approachEntries = 0;
  int approachStartTime = 0;     // FrameInfo ms of the first entry
  double approachSixth = 0.0;    // m
  double approachLast = 0.0;     // m

  RunningMean<100> speeds;       // measured approach speeds, m/s
};
