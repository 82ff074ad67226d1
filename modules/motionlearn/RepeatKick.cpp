/*
 * Runs an endless kick trial as a small state machine. execute() reads the pose estimate, the kick
 * motion and ground truth and moves trialState from placing through settling and kicking to a
 * pause, then back to placing. The update methods only read that state: they ask for the kick in
 * state 2, for standing otherwise, and let the monitor put robot and ball back in state 0.
 * stateTime holds the time at which a timed state was entered, so each entry to states 1 to 3 must
 * set it.
 */
#include "modules/motionlearn/RepeatKick.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "framework/DebugContext.h"
#include "math/Common.h"
#include "tools/monitor/MonitorConnection.h"

namespace
{
constexpr double startRotation = 0.275 * pi; // 49.5 degrees
constexpr double startX = -0.35;             // m
constexpr int placementDelay = 2000;         // ms after init
constexpr int placementInterval = 1000;      // ms
constexpr int settleTime = 1000;             // ms
constexpr int kickTimeout = 10000;           // ms
constexpr int afterKickTime = 5000;          // ms
constexpr double maxRandomSpeed = 0.25;
constexpr double randMax = 2147483647.0;
} // namespace

RepeatKick::RepeatKick() { kickSpeed = config.bindDouble("kickSpeed", -1.0); }

void RepeatKick::init()
{
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  trialState = 0;
  startPose = Pose2D(startRotation, startX, 0.0);
  initTime = getFrameInfo()->timeMs;
}

void RepeatKick::execute()
{
  if(debugContext)
    debugContext->drawing.circle("testcircle", 255, 0, 0, 1, 0.f, 0.f, 0.1f, 0.f);
  const int now = getFrameInfo()->timeMs;
  const Pose2D& pose = getRobotPose()->pose;
  switch(trialState)
  {
  case 0:
    // The turn is compared through normalizeAngle, so headings on either side of the ±pi wrap
    // still count as close; 0.3 rad is about 17 degrees.
    if((pose.translation - startPose.translation).abs() < 0.1 &&
       std::fabs(normalizeAngle(pose.rotation - startPose.rotation)) < 0.3)
    {
      trialState = 1;
      stateTime = now;
    }
    break;
  case 1:
    if(now - stateTime > settleTime)
    {
      trialState = 2;
      stateTime = now;
    }
    break;
  case 2:
  {
    // KickMotionOutput is only USED, not REQUIRED, so the pointer may be null.
    const KickMotionOutput* kick = getKickMotionOutput();
    if(kick && kick->active)
    {
      trialState = 3;
      stateTime = now;
    }
    else if(getFallState()->fallen || getGroundtruth()->ball.abs() > 0.3 || now - stateTime > kickTimeout)
      trialState = 0;
    break;
  }
  case 3:
    if(now - stateTime > afterKickTime)
      trialState = 0;
    break;
  }
}

void RepeatKick::update(SkillRequest& request)
{
  const int now = getFrameInfo()->timeMs;
  if(trialState == 2)
  {
    request.skill = SkillRequest::kick3;
    request.kickTarget = Pose2D(0.0, 10.0, 0.0);
    request.angleTolerance = 5.0 * pi / 180.0;
    const double speed = kickSpeed;
    // The product is formed in double from left to right, so nothing is cut to an integer: a draw
    // of half of randMax gives about 0.125.
    request.kickSpeed = speed >= 0.0 ? speed : maxRandomSpeed * std::rand() / randMax;
  }
  else
  {
    request.skill = SkillRequest::none;
    request.motionRequest.motion = MotionId::SPECIAL_ACTION;
    request.motionRequest.specialActionRequest = 0; // stand
  }
  // Placement repeats once a second until execute() sees the robot at the start pose and leaves
  // state 0.
  if(trialState == 0 && monitorConnection && now - initTime > placementDelay && now - lastPlacement > placementInterval)
  {
    Pose2D pose = startPose;
    Vector3<> position, velocity;
    monitorConnection->moveOwnAgent(pose);
    monitorConnection->setBall(position, velocity);
    if(getGamestate()->playmodeInt == beforeKickOff)
      monitorConnection->dropBall();
    lastPlacement = now;
  }
}

void RepeatKick::update(BeamRequest& beamRequest) { beamRequest.active = false; }

MAKE_MODULE(RepeatKick)
