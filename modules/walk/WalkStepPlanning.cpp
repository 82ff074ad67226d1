/*
 * Plans the action the walk executes in each control period. While the robot is up and the walk
 * owns the motion blend, update() measures the time in the current action and lets chooseAction()
 * pick a new one after a restart or once the action has run out. During a step it then re-plans
 * the rest from the latest state: first the duration from the sideways velocity, then the landing
 * point of the swing foot. The order matters, because the landing search works with the remaining
 * time that the duration search leaves. The members walking, restart and stepStartState carry the
 * plan from cycle to cycle, and supportLeg 2 stands for double support.
 */
#include "modules/walk/WalkStepPlanning.h"

#include <cmath>

#include "modules/motion/representations/MotionId.h"
#include "modules/walk/WalkPrediction.h"

namespace
{
  constexpr unsigned startDelayMs = 500;       // stand this long after a restart before walking
  constexpr double minActiveRatio = 0.9;       // walk plus stand share of the motion blend
  constexpr double actionEndMargin = 0.001;    // s
  constexpr double standingDuration = 0.1;     // s, double-support action while standing
  constexpr double stopSpeed = 0.1;            // m/s: below it a stopping walk ends
  constexpr double slowCom = 0.03;             // m/s: below it the feet choose the first support foot
  constexpr double maxLandingCorrectionX = 0.02;
  constexpr double velocityTolerance = 0.001;  // m/s
  // The gains for the first trial of a search are tiny on purpose: that trial only has to reveal
  // the slope for the following secant steps.
  constexpr double secantStart = 0.00001;
  constexpr double swingSecantStart = 0.000001;
  constexpr double unreachableStep = 0.02;     // s
  constexpr double maxStepTime = 5.;           // s
  constexpr double stallTolerance = 0.000001;
  constexpr double lockedTime = 0.12;          // s: in the last part of a step the duration only grows
  constexpr double fullTargetTime = 0.1;       // s: afterwards the swing target moves a fifth per cycle
  constexpr double shrinkFactor = 0.9;
  constexpr double maxOffset = 100.;           // m
  constexpr double walkStartPhase = 0.05;      // s: a start this short is followed by the first step

  Vector2<> xy(const Vector3<>& v) { return Vector2<>(v.x, v.y); }
  // One secant step towards zero error, using the slope between the last two trials. If the error
  // fell from 0.05 to 0.03 over a step of 0.01, the slope is -2 and the next step is 0.015.
  // Without a usable slope (first trial, equal errors, 0/0) it falls back to a plain gain on the
  // error.
  double secantStep(double e, double previousE, double previousStep, bool havePrevious, double fallbackGain)
  {
    const double g = (e - previousE) / previousStep;
    if(havePrevious && g != 0. && !std::isnan(g))
      return -e / g;
    return fallbackGain * e;
  }
}

void WalkStepPlanning::init()
{
  restart = true;
  walking = false;
  Config walk("Walk");
  timestep = walk.getDouble("timestep", 0.02);
  stepTimeMin = walk.getDouble("stepTimeMin", 0.17);
}

double WalkStepPlanning::roundStepTime(double duration, double step)
{
  return static_cast<int>(duration / step + 0.25) * step;
}

bool WalkStepPlanning::inactive()
{
  const PredictedWalkState* predicted = getPredictedWalkState(); // last cycle's: its provider runs later
  const float ratio = getMotionSelection()->ratios[MotionId::WALK] + getMotionSelection()->ratios[MotionId::STAND];
  return !getGroundContactState()->contact || getFallState()->fallen || ratio < minActiveRatio ||
         (predicted && predicted->waiting);
}

void WalkStepPlanning::update(CurrentWalkAction& output)
{
  if(inactive())
  {
    output.active = false;
    output.walkAction.supportLeg = 2;
    // The next active cycle must start over: restart renews the start delay and forces a new
    // action, since the stored one and its start time are stale by then.
    restart = true;
    walking = false;
    return;
  }
  output.active = true;
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  if(restart)
    walkStartTime = now;
  currentState = getCurrentWalkState()->walkState();
  double t = currentState.time - stepStartState.time;
  // The margin catches an action whose summed periods end a rounding error short of its duration;
  // otherwise it would run one cycle too long.
  if(restart || t >= action.duration - actionEndMargin)
  {
    chooseAction();
    t = 0.;
  }
  if(action.supportLeg != 2)
  {
    const int s = action.supportLeg;
    // A step should end with the sideways velocity at which the reference starts on the other
    // foot. In the closing step the target is zero, so that the body comes to rest sideways.
    lateralVelocityTarget = walking ? referenceStates[1 - s].comVelocity.y : 0.;
    stepTimeSearch(t);
    // swingTargetSearch() looks ahead to the end of the next step, when foot s takes over again,
    // hence the reference state of s and not of the other foot.
    referenceVelocity = referenceStates[s].comVelocity;
  }
  // Must follow stepTimeSearch(), which may have changed the duration.
  const double r = action.duration - t;
  if(r > 0. && action.supportLeg != 2)
  {
    if(walking)
      swingTargetSearch(t, r);
    else
      closingStep(r);
  }
  output.timeActionRunning = t;
  output.walkAction = action;
  WalkAction rest = action;
  rest.duration = r;
  output.endState = predictWalkState(rest, currentState, parameters(), r);
  restart = false;
}

// Copies the reference once per action, so a new speed request changes the targets only at the
// next action and not in the middle of a step.
void WalkStepPlanning::chooseAction()
{
  const WalkRefTrajectory& ref = *getWalkRefTrajectory();
  referenceStepTime = ref.stepTime;
  for(int i = 0; i < 2; ++i)
  {
    referenceStates[i] = ref.states[i];
    referenceFootPoses[i] = ref.footPoses[i];
  }
  const unsigned now = static_cast<unsigned>(getFrameInfo()->timeMs);
  const bool go = getMotionSelection()->target == MotionId::WALK && now - walkStartTime > startDelayMs;
  action.kickStep = false;
  if(!walking && !go)
    standingBalance();
  else if(!walking)
    walkStartSearch();
  else if(go)
    nextStep(action);
  else
  {
    standingBalance();
    nextStep(action);
    // Slow enough forwards, so the step just planned is the last one: with walking false, update()
    // gives it the zero sideways target and closingStep(). At higher speed the walk goes on
    // stepping and tests again after the next step.
    if(std::fabs(currentState.comVelocity.x) < stopSpeed)
      walking = false;
  }
  stepStartState = currentState;
  if(action.supportLeg != 2)
    swingTargetPose = referenceFootPoses[1 - action.supportLeg];
}

int WalkStepPlanning::chooseSupportLeg(const WalkAction& previous, const WalkState& state)
{
  if(previous.supportLeg != 2)
    return 1 - previous.supportLeg;
  const Vector2<>& v = state.comVelocity;
  // Almost at rest the velocity says little, so the foot closer to the body's middle line
  // supports. With the feet at y 0.06 and -0.04 the sum is positive and the right foot, 1, is
  // chosen.
  if(v.abs() <= slowCom)
    return state.feet[0].translation.y + state.feet[1].translation.y > 0. ? 1 : 0;
  return v.y < 0. ? 1 : 0;
}

Vector2<> WalkStepPlanning::landingCorrection(const WalkAction& previous, const WalkState& state, int support)
{
  if(previous.supportLeg == 2)
    return Vector2<>();
  // The new support foot is the one that just swung, so its position minus the old target is the
  // landing error. The result keeps the sign of that error and nextStep() negates it: landing 0.03
  // m too far forward gives 0.02 here and a CoP offset of -0.02.
  const Vector2<> e = xy(state.feet[support].translation) - previous.swingTarget;
  return Vector2<>(std::fmax(-maxLandingCorrectionX, std::fmin(maxLandingCorrectionX, e.x)), 0.);
}

void WalkStepPlanning::nextStep(const WalkAction& previousAction)
{
  const WalkAction previous = previousAction;
  const int s = chooseSupportLeg(previous, currentState), w = 1 - s;
  const Vector2<> c = landingCorrection(previous, currentState, s);
  // Yaw rate that brings the swing foot from its present yaw to the reference yaw within the
  // reference step time. It is not adapted when stepTimeSearch() changes the duration later.
  const double turn = (referenceFootPoses[w].rotation - currentState.feet[w].rotation.getZAngle()) / referenceStepTime;
  action.setStep(s, referenceFootPoses[w].translation, -c, referenceStepTime, turn);
}

// Searches the total duration T at which the predicted sideways velocity meets the target, with t
// seconds of it already gone. Tb holds the last duration that kept the support foot reachable, or
// the latest trial while none has.
void WalkStepPlanning::stepTimeSearch(double t)
{
  const int s = action.supportLeg;
  const double D = action.duration;
  double T = D, Tb = D;
  bool found = false, havePrevious = false;
  double previousError = 0., previousStep = 0., lastError = 0.;
  for(int i = 0; i < maxSearchIterations; ++i)
  {
    WalkAction L = action;
    L.duration = T - t;
    const WalkState S = predictWalkState(L, currentState, parameters(), T - t);
    const bool reach = reachable(S.feet[s], s);
    const double e = lateralVelocityTarget - S.comVelocity.y;
    if(!found)
      Tb = T;
    double next, stall;
    if(reach)
    {
      const double dT = secantStep(e, previousError, previousStep, havePrevious, s == 0 ? -secantStart : secantStart);
      next = T + dT;
      havePrevious = found = true;
      previousError = e;
      previousStep = dT;
      Tb = T;
      stall = lastError;
    }
    else
    {
      // The support foot would end out of reach, so try a shorter step. The slope is dropped
      // because this jump was no secant step, and 999 keeps the stall test from firing.
      next = T - unreachableStep;
      havePrevious = false;
      stall = 999.;
    }
    if(std::fabs(e) <= velocityTolerance || next - t >= maxStepTime || next < stepTimeMin || (found && !reach) ||
       std::fabs(stall - e) <= stallTolerance || std::isnan(e) || std::isnan(next))
      break;
    lastError = e;
    T = next;
  }
  const double Tq = roundStepTime(Tb, timestep);
  // With D 0.18 and t 0.08 only 0.1 s remain: a result of 0.16 is ignored, one of 0.20 is taken. A
  // late cut would leave the swing foot too little time to land.
  if(D - t > lockedTime || Tq > D)
    action.duration = Tq;
}

void WalkStepPlanning::closingStep(double r)
{
  const int s = action.supportLeg, w = 1 - s;
  const WalkState S = predictWalkState(action, currentState, parameters(), r);
  // Puts the swing foot beside the predicted support foot at the spacing both feet have in the
  // reference gait.
  action.swingTarget = xy(S.feet[s].translation) + xy(referenceStates[w].feet[w].translation) -
                       xy(referenceStates[w].feet[s].translation);
  action.rotationRate = 0.;
}

// Finds the landing offset o from the reference pose that gives the reference velocity one step
// later. The rest of this step is predicted just once; each trial only moves the landed foot in
// that result and predicts the next step from it.
void WalkStepPlanning::swingTargetSearch(double t, double r)
{
  const int s = action.supportLeg, w = 1 - s;
  WalkAction A1;
  A1.setStep(s, Vector2<>(), action.copOffset, r, action.rotationRate);
  const WalkState S1 = predictWalkState(A1, currentState, parameters(), r);
  WalkAction A2 = A1;
  A2.setStep(w, Vector2<>(), Vector2<>(), referenceStepTime, 0.);

  Vector2<> o, best, n, previousE, previousStep;
  bool havePrevious = false, shrinking = false;
  for(int i = 0; i < maxSearchIterations; ++i)
  {
    WalkState S1w = S1;
    S1w.feet[w].translation.x = swingTargetPose.translation.x + o.x;
    S1w.feet[w].translation.y = swingTargetPose.translation.y + o.y;
    const WalkState S2 = predictWalkState(A2, S1w, parameters(), referenceStepTime);
    const bool r1 = reachable(Pose3D(S1w.feet[w].translation), w);
    const bool r2 = reachable(Pose3D(S2.feet[w].translation), w);
    if(r1 && r2)
      best = o;
    bool goOn = false;
    // Second phase, entered when the offset found is out of reach: 0.10 m is tested, then 0.09,
    // 0.081 and so on until both landings are reachable. If none is, the offset found first stays
    // in n.
    if(shrinking)
    {
      n = best;
      o = o * shrinkFactor;
    }
    else
    {
      const Vector2<> E = referenceVelocity - S2.comVelocity;
      Vector2<> step;
      for(int c = 0; c < 2; ++c)
        step[c] = secantStep(E[c], previousE[c], previousStep[c], havePrevious, -swingSecantStart);
      n = o + step;
      havePrevious = true;
      previousE = E;
      previousStep = step;
      o = n;
      goOn = E.abs() >= velocityTolerance;
    }
    if(goOn)
      continue;
    if((r1 && r2) || o.abs() < velocityTolerance || o.abs() > maxOffset || std::isnan(o.x) || std::isnan(o.y))
      break;
    best = n;
    shrinking = true;
  }
  const Vector2<> target = swingTargetPose.translation + n;
  if(t < fullTargetTime)
    action.swingTarget = target;
  else
    action.swingTarget += (target - action.swingTarget) * 0.2;
  action.spare = action.swingTarget - xy(S1.feet[s].translation);
}

// Seeks the CoP offset that, held for 0.2 s and followed by 1 s without offset, brings the middle
// of the feet to the model's CoM offset. Only 0.1 s of the result is executed before it is planned
// afresh.
void WalkStepPlanning::standingBalance()
{
  WalkAction Q;
  Q.setDoubleSupport(Vector2<>(), 1.0);
  const Vector2<> com(parameters()[WalkModelParameters::comOffsetX], parameters()[WalkModelParameters::comOffsetY]);
  Vector2<> c;
  for(int i = 0; i < maxSearchIterations; ++i)
  {
    action.setDoubleSupport(c, 0.2);
    const WalkState S1 = predictWalkState(action, currentState, parameters(), 0.2);
    const WalkState S2 = predictWalkState(Q, S1, parameters(), 1.0);
    const Vector2<> m = (xy(S2.feet[0].translation) + xy(S2.feet[1].translation)) * 0.5;
    const Vector2<> e = com - m;
    const bool ok = std::fabs(c.y) < 0.06 && c.x > -0.03 && c.x < 0.05;
    if(ok)
      c += e * 0.0008;
    // Written as a negated comparison so that a NaN error ends the loop too.
    if(!(e.abs() > velocityTolerance) || !ok)
      break;
  }
  action.duration = standingDuration;
}

void WalkStepPlanning::walkStartSearch()
{
  WalkAction Q;
  Q.setStep(1, Vector2<>(), Vector2<>(), referenceStepTime, referenceFootPoses[0].rotation);
  double T = walkStartPhase;
  Vector2<> c, previousE, previousStep;
  bool havePrevious = false;
  for(int i = 0; i < maxSearchIterations; ++i)
  {
    action.setDoubleSupport(c, T);
    const WalkState S1 = predictWalkState(action, currentState, parameters(), T);
    const WalkState S2 = predictWalkState(Q, S1, parameters(), referenceStepTime);
    const Vector2<> E = referenceStates[1].comVelocity - S2.comVelocity;
    const double stepX = secantStep(E.x, previousE.x, previousStep.x, havePrevious, -0.001);
    double cx = c.x + stepX;
    bool limited = cx < -0.01 || cx > 0.03;
    c.x = std::fmax(-0.01, std::fmin(0.03, cx));
    const double stepY = secantStep(E.y, previousE.y, previousStep.y, havePrevious, -0.001);
    c.y += stepY;
    previousStep = Vector2<>(stepX, stepY);
    previousE = E;
    bool accepted = true;
    // The sideways offset is too large for such a short phase: 0.03 m at 0.05 s becomes 0.024 m at
    // 0.07 s. The old slope belongs to the shorter phase, so the next trial starts without it.
    if(std::fabs(c.y) >= 0.03 && T <= 0.3)
    {
      T += 0.02;
      c = c * 0.8;
      accepted = false;
      limited = false;
    }
    havePrevious = accepted;
    // At a limit of c.x the forward error cannot shrink further, so the sideways error alone
    // decides.
    if(accepted && std::fabs(E.y) <= velocityTolerance && (limited || std::fabs(E.x) <= velocityTolerance))
      break;
  }
  if(finishWalkStart(action))
    walking = true;
}

bool WalkStepPlanning::finishWalkStart(WalkAction& start)
{
  // A phase of 0.11 s runs for 0.06 s and returns false, after which walkStartSearch() plans again
  // from the state reached. Once 0.05 s suffices, walking turns true during this last double
  // support and the next action is a step.
  if(start.duration > walkStartPhase + 1e-9)
  {
    start.duration -= walkStartPhase;
    return false;
  }
  return true;
}

MAKE_MODULE(WalkStepPlanning)
