/*
 * Chooses a motion each cycle in a fixed order in which later steps overwrite earlier ones: pause
 * and fall first, then the turn after the head, then the debug command. The result lives in the
 * member request, which keeps its values between cycles, and update copies it out. The turn runs
 * through waiting, turning and resting, timed by the frame clock and measured by odometry.
 */
#include "modules/tools/DialogAgentMotion.h"

#include <cmath>
#include <string>

#include "math/Common.h"
#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/SpecialActionId.h"

namespace
{
constexpr double centredPan = 0.4;       // rad: the head looks ahead below this
constexpr int lookAsideTime = 2000;      // ms the head must look aside before the body turns
constexpr double turnSpeed = 0.1;        // rad/s
constexpr double maxTurn = 0.2;          // rad of body rotation per turn
constexpr int maxTurnTime = 5000;        // ms
constexpr double turnDonePan = 0.1;      // rad: the head is back ahead, the turn is done
constexpr int restTime = 8000;           // ms from the start of a turn until the next may begin
} // namespace

DialogAgentMotion::DialogAgentMotion()
{
  enableMotion = config.bindBool("enable_motion", false);
  commandEntry = registerDebugModify("DialogAgentMotion");
}

void DialogAgentMotion::init()
{
  // The field starts at 0, which is no TurnState, and turnTowardsHead would never leave it.
  turnState = waiting;
}

void DialogAgentMotion::turnTowardsHead(int now)
{
  const double pan = getHeadMotionRequest()->pan;
  if(std::fabs(pan) < centredPan)
    lastCentredTime = now;
  if(turnState == waiting && now - lastCentredTime > lookAsideTime)
  {
    stateStartTime = now;
    startRotation = getOdometry()->pose.rotation;
    request.motion = MotionId::STAND;
    turnState = turning;
  }
  // This is no else branch: a turn that begins above already walks in the same cycle.
  if(turnState == turning)
  {
    const double v = pan > 0.0 ? turnSpeed : pan < 0.0 ? -turnSpeed : 0.0;
    request.motion = MotionId::WALK;
    request.walkRequest = Pose2D(v, 0.0, 0.0);
    request.complexWalkRequest.mode = WalkRequest::speedMode;
    request.complexWalkRequest.speed = Pose2D(v, 0.0, 0.0);
    // Normalising keeps the difference small when the heading crosses the jump at pi, such as from
    // 3.1 to -3.1 rad.
    const double turned = normalizeAngle(getOdometry()->pose.rotation - startRotation);
    // At 0.1 rad/s the 0.2 rad take about 2 s, so the time limit ends only a turn that makes too
    // little progress.
    if(std::fabs(turned) > maxTurn || now - stateStartTime > maxTurnTime ||
       std::fabs(normalizeAngle(pan)) < turnDonePan)
    {
      request.motion = MotionId::STAND;
      turnState = resting;
    }
  }
  // stateStartTime is still the start of the turn: after a turn of 2 s the rest lasts another 6 s.
  if(turnState == resting && now - stateStartTime > restTime)
  {
    request.motion = MotionId::STAND;
    turnState = waiting;
  }
}

void DialogAgentMotion::execute()
{
  const int now = getFrameInfo()->timeMs;
  const bool chest = getButtonState()->chest;
  // Only the change from pressed to released toggles, so holding the button does nothing more.
  if(!chest && previousChest > 0.f)
    paused = !paused;
  previousChest = chest ? 1.f : 0.f;

  const FallOrientation orientation = getFallState()->orientation;
  if(paused)
    request.motion = MotionId::STAND;
  else if(orientation == FallOrientation::fallenForwards || orientation == FallOrientation::fallenBackwards)
  {
    request.motion = MotionId::SPECIAL_ACTION;
    request.specialActionRequest = orientation == FallOrientation::fallenForwards ? SpecialActionId::STAND_UP_FRONT
                                                                                 : SpecialActionId::STAND_UP_BACK;
  }

  if(!enableMotion.get())
    request.motion = MotionId::STAND;
  else
    turnTowardsHead(now);

  std::string command;
  // With no watcher and no pending set the command stays empty, which leaves the motion as chosen
  // above.
  if(commandEntry->watchCount.load() > 0 || commandEntry->setMode.load() != 0)
    applyDebugModify(*commandEntry, command);
  if(command == "DEAD")
    request.motion = MotionId::DEAD;
}

void DialogAgentMotion::update(MotionRequest& motionRequest)
{
  motionRequest.motion = request.motion;
  motionRequest.walkRequest = request.walkRequest;
  motionRequest.complexWalkRequest.mode = request.complexWalkRequest.mode;
  motionRequest.complexWalkRequest.speed = request.complexWalkRequest.speed;
  motionRequest.specialActionRequest = request.specialActionRequest;
}

MAKE_MODULE(DialogAgentMotion)
