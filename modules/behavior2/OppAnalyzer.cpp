#include "modules/behavior2/OppAnalyzer.h"

#include <algorithm>

namespace
{
// Upright z below this: the robot lies on the ground.
constexpr double lyingUprightZ = 0.15;
// Extra time a lying opponent needs to get up, s.
constexpr double standUpTime = 2.0;
}

void OppAnalyzer::update(OppInfo& oppInfo)
{
  const Vector2<>& ball = getBallPos()->absPos;
  const auto& opponents = getOtherRobots()->opponents;
  const int now = getFrameInfo()->timeMs;

  double nearest = 100.0; // m, stands for "no opponent"
  for(const OtherRobotsData::Robot& opponent : opponents)
    nearest = std::min(nearest, (opponent.pose.translation - ball).abs());
  distances.add(nearest);
  const double smoothed = distances.mean();

  const bool ballStill = (ball - previousBall).abs() < 0.05;
  if(ballStill && smoothed < previousSmoothed && smoothed > 0.3 && getGamestate()->playmodeInt == playOn)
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
      speeds.add((approachSixth - approachLast) / (milliseconds / 1000.0));
    approachEntries = 0;
  }
  previousSmoothed = smoothed;
  previousBall = ball;

  oppInfo.oppApproachSpeed = speeds.mean();
  if(speeds.empty() || !(oppInfo.oppApproachSpeed > 0.0))
  {
    oppInfo.oppTimeToBall = unknownTimeToBall;
    return;
  }

  double bestTime = unknownTimeToBall / 1000.0; // s
  const OtherRobotsData::Robot* quickest = nullptr;
  double quickestDistance = 0.0;
  for(const OtherRobotsData::Robot& opponent : opponents)
  {
    const double distance = (opponent.pose.translation - ball).abs();
    double time = std::max(distance - 0.2, 0.0) / oppInfo.oppApproachSpeed; // 0.2 m: reach of a foot
    if(distance > 0.8 && opponent.upright.z < lyingUprightZ)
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
  if(quickest && quickest->upright.z < lyingUprightZ && quickestDistance <= 0.8)
    bestTime += standUpTime;
  oppInfo.oppTimeToBall = bestTime * 1000.0;
}

MAKE_MODULE(OppAnalyzer)
