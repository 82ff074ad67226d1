// The walking engine's steps that drive its pendulum players and its kick
// player: the start of a walk, the observer's correction, the delayed copy
// that ends a walk, and the start, advance and end of in-walk kicks.

#include <cmath>

#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"

void QuenmarWalkingEngine::updateObservedPendulumPlayer()
{
  ObservedPendulumPlayer& observed = observedPendulumPlayer;
  if(observed.active)
    observed.passTime(static_cast<float>(getFrameInfo()->cycleTime));

  const MotionType requestedMotionType = planner.currentRequest().motionType;
  if(currentMotionType == MotionType::stepping || kickPlayer.isKickRunning() ||
     requestedMotionType == currentMotionType)
    return;

  const Parameters& p = parameters;
  const float startTime = -0.001f * p.observerMeasurementDelay; // one delay before the first step
  SupportLeg leg;
  if(currentMotionType == MotionType::stand)
  {
    // The first step shifts the weight onto the leg away from the way to go.
    leg = requestedMotionType == MotionType::standRight ||
                  (requestedMotionType == MotionType::stepping && planner.currentRequest().walk.translation.y > 0.)
              ? SupportLeg::left
              : SupportLeg::right;
    const double sign = leg == SupportLeg::right ? 1. : -1.;
    planner.startWalk(leg);
    // The centre of mass at rest on the line between the feet.
    observed.init(StepType::startStep, startTime, leg, Vector2<>(activeRefX, -sign * p.walkRefY),
                  Vector2<>(0., sign * p.walkRefY), p.walkK);
  }
  else
  {
    // From a one-leg stand the walk starts on the standing leg, from rest
    // where that stand holds the centre of mass (see the step planning).
    leg = currentMotionType == MotionType::standLeft ? SupportLeg::left : SupportLeg::right;
    const double sign = leg == SupportLeg::right ? 1. : -1.;
    const double side = p.standComPosition.y - p.kickComPosition.y;
    const Vector2<> start(activeRefX + p.kickComPosition.x - p.standComPosition.x, -sign * side);
    planner.startWalk(leg);
    observed.init(StepType::startStep, startTime, leg, Vector2<>(activeRefX, -sign * p.walkRefY),
                  Vector2<>(0., sign * p.walkRefY), p.walkK, start);
  }
  currentMotionType = MotionType::stepping;
}

void QuenmarWalkingEngine::updatePendulumPlayer()
{
  if(currentMotionType != MotionType::stepping)
    return;

  ObservedPendulumPlayer& observed = observedPendulumPlayer;
  if(parameters.balance)
  {
    observed.applyObservation(stance.leftError(), stance.rightError(), static_cast<float>(getFrameInfo()->cycleTime));
    plotObservation(observed.lastObservation());
  }

  // Again, now on the corrected observed player.
  updateExpectedStance();
  plotObservedStep();

  // The copy runs one measurement delay ahead: it is what the body executes
  // now, and its step switches plan the steps.
  pendulumPlayer = static_cast<const PendulumPlayer&>(observed);
  pendulumPlayer.passTime(0.001f * parameters.observerMeasurementDelay);
  if(!pendulumPlayer.active)
    endWalk();
}

void QuenmarWalkingEngine::plotObservation(const ObservedPendulumPlayer::Observation& o)
{
  plot(plotUsedErrorX, o.usedError.x);
  plot(plotUsedErrorY, o.usedError.y);
  plot(plotExpectedQToComX, o.planned.x);
  plot(plotExpectedQToComY, o.planned.y);
  plot(plotMeasuredQToComX, o.planned.x + o.usedError.x);
  plot(plotMeasuredQToComY, o.planned.y + o.usedError.y);
  plot(plotFilteredQToComX, o.corrected.x);
  plot(plotFilteredQToComY, o.corrected.y);
}

void QuenmarWalkingEngine::plotObservedStep()
{
  const ObservedPendulumPlayer& observed = observedPendulumPlayer;
  plot(plotExpectedFootSpanX, expectedLeftToCom.x - expectedRightToCom.x);
  plot(plotMeasuredFootSpanX, measuredLeftToCom.x - measuredRightToCom.x);
  const bool walking = observed.active;
  plot(plotRX, walking ? observed.r.x + observed.rv.x * observed.t : 0.);
  plot(plotRY, walking ? observed.r.y + observed.rv.y * observed.t : 0.);
  plot(plotNextSX, walking ? observed.next.s.translation.x : 0.);
  plot(plotNextSY, walking ? observed.next.s.translation.y : 0.);
  plot(plotX0X, walking ? observed.x0.x : 0.);
  plot(plotX0Y, walking ? observed.x0.y : 0.);
}

void QuenmarWalkingEngine::endWalk()
{
  // The executed walk is over; the observed player ends one delay later.
  activeRefX = static_cast<float>(pendulumPlayer.next.r.x);
  switch(pendulumPlayer.stepType)
  {
    case StepType::stopStepToStandLeft:
      currentMotionType = MotionType::standLeft;
      break;
    case StepType::stopStepToStandRight:
      currentMotionType = MotionType::standRight;
      break;
    default:
      currentMotionType = MotionType::stand;
      break;
  }
}

void QuenmarWalkingEngine::updateKickPlayer()
{
  const WalkRequest& request = getMotionRequest()->complexWalkRequest;
  if(currentMotionType == MotionType::stepping)
  {
    // A walking kick is played during the step that carries it, its time
    // slaved to that step's phase.
    const PendulumPlayer& player = pendulumPlayer;
    if(!kickPlayer.isKickRunning())
    {
      if(player.kickType == 0)
        return;
      kickPlayer.startKick(player.kickType, request.kickBallPosition, request.kickTarget);
      if(!kickPlayer.isKickRunning())
        return;
    }
    if(player.kickType != kickPlayer.kickType)
    {
      kickPlayer.stop();
      return;
    }
    const float length = kickPlayer.getLength();
    WALKING_ENGINE_ASSERT(length >= 0.f);
    if(!(length >= 0.f))
    {
      // A description whose phases run backwards in time cannot follow a step.
      kickPlayer.stop();
      return;
    }
    float dt = (player.t - player.tb) * length / (player.te - player.tb) - kickPlayer.getCurrentPosition();
    if(!(dt > 0.f)) // the kick never runs backwards
      dt = 0.f;
    kickPlayer.advance(dt);
    return;
  }

  // Standing: a kick runs on the cycle time to its end, whatever the request.
  if(kickPlayer.isKickRunning())
  {
    kickPlayer.advance(static_cast<float>(getFrameInfo()->cycleTime));
    return;
  }
  const int k = requestedKickType();
  if(k == 0 || currentMotionType != planner.currentRequest().motionType ||
     (currentMotionType != MotionType::standLeft && currentMotionType != MotionType::standRight))
    return;
  kickPlayer.startKick(k, request.kickBallPosition, request.kickTarget);
}
