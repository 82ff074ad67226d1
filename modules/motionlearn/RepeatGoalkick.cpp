/*
 * Repeats a kick at the own goal from random ball positions in a cycle of four states: 0 places
 * robot and ball, 1 lets the robot settle, 2 kicks and 3 pauses. execute advances the state and
 * draws each placement; update turns the state into a skill request and, in state 0, sends the
 * placement to the monitor connection.
 */
#include "modules/motionlearn/RepeatGoalkick.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "math/Common.h"
#include "tools/monitor/MonitorConnection.h"

namespace
{
constexpr int placementDelay = 2000;    // ms after init
constexpr int placementInterval = 1000; // ms
constexpr int settleTime = 2000;        // ms
constexpr int kickTimeout = 10000;      // ms
constexpr int pauseTime = 3000;         // ms
constexpr double goalLineMargin = 2.0;  // m: a ball this near the own goal line ends the trial
constexpr double randMax = 2147483647.0;
} // namespace

void RepeatGoalkick::init()
{
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Starting in the pause makes the first trial enter state 0 by a transition, which is what draws
  // a placement.
  trialState = 3;
  initTime = getFrameInfo()->timeMs;
}

void RepeatGoalkick::newPlacement()
{
  const double halfLength = getFieldDimensions()->fieldLength / 2.0;
  const double maxAngle = config.getDouble("maxAngleInDegrees", 45.0) * pi / 180.0;
  const double distMin = config.getDouble("distMin", 5.0);
  const double distMax = config.getDouble("distMax", 10.0);
  const double dist = distMin + (distMax - distMin) * (std::rand() / randMax);
  const double alpha = (std::rand() / randMax) * 2.0 * maxAngle - maxAngle;
  // Polar coordinates around the middle of the own goal line. With both random fractions at 0.5
  // and the default settings, a 30 m field puts the ball at (-7.5, 0) and the robot at (-6.5, 0),
  // facing it.
  ballPlacement = Vector2<>(dist * std::cos(alpha) - halfLength, dist * std::sin(alpha));
  startPose = Pose2D(pi, ballPlacement.x + 1.0, ballPlacement.y);
}

void RepeatGoalkick::execute()
{
  const int now = getFrameInfo()->timeMs;
  const Pose2D& pose = getRobotPose()->pose;
  const double halfLength = getFieldDimensions()->fieldLength / 2.0;
  const int previous = trialState;
  switch(trialState)
  {
  case 0:
    // The target rotation is pi, where a measured angle can flip to about -pi; normalizing turns a
    // difference of -6.24 into 0.04.
    if((pose.translation - startPose.translation).abs() < 0.1 &&
       std::fabs(normalizeAngle(pose.rotation - startPose.rotation)) < 0.3)
      trialState = 1;
    break;
  case 1:
    if(now - stateTime > settleTime)
      trialState = 2;
    break;
  case 2:
    if(getFallState()->fallen || getGroundtruth()->ball.x < -halfLength + goalLineMargin || now - stateTime > kickTimeout)
      trialState = 3;
    break;
  case 3:
    if(now - stateTime > pauseTime)
      trialState = 0;
    break;
  }
  if(trialState != previous)
  {
    // Set only on a change of state, so each timeout counts from the entry into its state.
    stateTime = now;
    if(trialState == 0)
      newPlacement();
  }
}

void RepeatGoalkick::update(SkillRequest& request)
{
  const int now = getFrameInfo()->timeMs;
  const double halfLength = getFieldDimensions()->fieldLength / 2.0;
  if(trialState == 2)
  {
    request.skill = SkillRequest::kick4;
    request.kickTarget = Pose2D(0.0, -halfLength, 0.0);
    request.angleTolerance = 5.0 * pi / 180.0;
  }
  else
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::STAND;
  }
  // The same placement is sent again at intervals until execute finds the robot at startPose.
  if(trialState == 0 && monitorConnection && now - initTime > placementDelay && now - lastPlacement > placementInterval)
  {
    if(getGamestate()->playmodeInt != playOn)
      monitorConnection->dropBall();
    Pose2D pose = startPose;
    monitorConnection->moveOwnAgent(pose);
    Vector3<> position(ballPlacement.x, ballPlacement.y, 0.0), velocity;
    monitorConnection->setBall(position, velocity);
    Pose2D keeper(0.0, -halfLength + 1.0, 0.0);
    monitorConnection->moveAgent(true, 1, keeper);
    lastPlacement = now;
  }
}

MAKE_MODULE(RepeatGoalkick)
