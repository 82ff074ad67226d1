#include "modules/behavior2/OppAnalyzer.h"

#include <algorithm>

namespace
{
// Upright z below this: the robot lies on the ground.
constexpr double lyingUprightZ = 0.15;
// Extra time a lying opponent needs to get up, s.
constexpr double standUpTime = 2.0;
constexpr double noOpponentDistance = 100.0; // m, stands for "no opponent"
constexpr double ballStillDistance = 0.05;   // m per cycle
constexpr double minApproachDistance = 0.3;  // m: nearer, the opponent has arrived
constexpr double footReach = 0.2;            // m
constexpr double nearBallDistance = 0.8;     // m
constexpr double msPerS = 1000.0;
}

void OppAnalyzer::trackApproach(const Vector2<>& ball, int now)
{
  double nearest = noOpponentDistance;
  for(const OtherRobotsData::Robot& opponent : getOtherRobots()->opponents)
    nearest = std::min(nearest, (opponent.pose.translation - ball).abs());
  distances.add(nearest);
  const double smoothed = distances.mean();

  const bool ballStill = (ball - previousBall).abs() < ballStillDistance;
  if(ballStill && smoothed < previousSmoothed && smoothed > minApproachDistance &&
     getGamestate()->playmodeInt == playOn)
  {
    if(approachEntries == 0)
      approachStartTime = now;
    if(approachEntries == skippedEntries)
      approachSixth = smoothed;
    approachLast = smoothed;
    ++approachEntries;
  }
  else
  {
    // The approach, if any, has ended. Frames without time progress cannot
    // give a speed (it would be infinite); such an approach is dropped.
    const int milliseconds = now - approachStartTime;
    if(approachEntries >= minApproachEntries && milliseconds > 0)
      speeds.add((approachSixth - approachLast) / (milliseconds / msPerS));
    approachEntries = 0;
  }
  previousSmoothed = smoothed;
  previousBall = ball;
}

double OppAnalyzer::quickestTimeToBall(const Vector2<>& ball, double speed)
{
  double bestTime = unknownTimeToBall / msPerS; // s
  const OtherRobotsData::Robot* quickest = nullptr;
  double quickestDistance = 0.0;
  for(const OtherRobotsData::Robot& opponent : getOtherRobots()->opponents)
  {
    const double distance = (opponent.pose.translation - ball).abs();
    double time = std::max(distance - footReach, 0.0) / speed;
    if(distance > nearBallDistance && opponent.upright.z < lyingUprightZ)
      time += standUpTime;
    if(time < bestTime)
    {
      bestTime = time;
      quickest = &opponent;
      quickestDistance = distance;
    }
  }
  // A lying opponent close to the ball was not penalised while choosing, but
  // it still has to get up first.
  if(quickest && quickest->upright.z < lyingUprightZ && quickestDistance <= nearBallDistance)
    bestTime += standUpTime;
  return bestTime;
}

void OppAnalyzer::update(OppInfo& oppInfo)
{
  const Vector2<>& ball = getBallPos()->absPos;
  trackApproach(ball, getFrameInfo()->timeMs);

  oppInfo.oppApproachSpeed = speeds.mean();
  if(speeds.empty() || !(oppInfo.oppApproachSpeed > 0.0))
  {
    oppInfo.oppTimeToBall = unknownTimeToBall;
    return;
  }
  oppInfo.oppTimeToBall = quickestTimeToBall(ball, oppInfo.oppApproachSpeed) * msPerS;
}

MAKE_MODULE(OppAnalyzer)
