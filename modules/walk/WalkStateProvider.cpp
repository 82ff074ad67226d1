/*
 * Turns the simulation's prediction into the walk state published for this cycle. After copying
 * the prediction, execute carries the older percept forward over the action delay and blends it
 * in, steers the torso roll, and last derives the torso position from the measured centre of mass.
 * These steps share currentState and torso, so each one works on what the step before left there.
 * A Correction hands the percept's data from the blend to the roll control. Histories and gains in
 * Persistent outlive a wait, while the tilt rates start again from zero.
 */
#include "modules/walk/WalkStateProvider.h"

#include <cmath>
#include <cstdio>

#include "framework/Logging.h"
#include "framework/StopFlag.h"
#include "modules/walk/WalkPrediction.h"
#include "tools/files/TraceFile.h"

namespace
{
  constexpr int correctionDelay = 12;      // cycles of roll corrections the percept lags behind
  constexpr int expectedTiltDelay = 12;    // history entry compared with the perceived roll
  constexpr double rollCorrectionGain = 0.02;
  constexpr double perceptRollDamping = 0.4;
  constexpr double maxRoll = 0.5;          // rad; no correction further out
  constexpr double maxExpectedTilt = 0.2;  // rad
  constexpr double tiltTargetGain = 4.0;
  constexpr double touchdownPressure = 0.3;
  constexpr double testRotation = 0.05;    // rad, square wave of the pitch test
  constexpr int testPeriodMs = 3000;
  constexpr int leftFootPart = 16, rightFootPart = 22;

  // NaN passes through unchanged, because blendPercept tests the compensated velocity for NaN to
  // choose its fallback.
  double clampUnit(double v) { return std::isnan(v) ? v : v < -1. ? -1. : v > 1. ? 1. : v; }

  // The value is taken by copy, so a change made through the debug entry does not reach the walk
  // state. Entries without a watcher are skipped.
  template <class T> void publish(DebugModifyEntry* entry, T value)
  {
    if(entry && entry->watchCount.load() > 0)
      applyDebugModify(*entry, value);
  }

  // Interpolates the rotation vectors: k = 0 keeps own and k = 1 gives other. For pure rolls of
  // 0.10 and 0.20 rad, k = 0.1 gives 0.09 + 0.02 = 0.11 rad.
  RotationMatrix blend(const RotationMatrix& own, const RotationMatrix& other, double k)
  {
    return RotationMatrix::fromRotationVector(own.getRotationVector() * (1. - k) + other.getRotationVector() * k);
  }

  // The percept's orientation carries the yaw integrated from the gyroscope, but the walk's
  // torso is its tilt alone: the feet's yaw is already relative to the torso, and a torso yaw
  // here would turn the feet in the leg solver against the one-sided hip yaw-pitch range.
  RotationMatrix withoutYaw(const RotationMatrix& r)
  {
    return RotationMatrix::fromRollPitchYaw(0., 0., -r.getZAngle()) * r;
  }
}

void WalkStateProvider::init()
{
  currentState.time = static_cast<double>(getFrameInfo()->timeMs);
  {
    Config walk("Walk");
    timestep = walk.getDouble("timestep", 0.02);
    writeFiles = walk.getBool("writeFiles", false);
    torsoTiltFactor = walk.getDouble("torsoTiltFactor", 0.02);
  }
  feedback = config.bindBool("feedback", true);
  Persistent& p = persistent();
  // The gains are read once per object, so a second init keeps the values already in use, whatever
  // the configuration then says.
  if(!p.gainsRead)
  {
    p.feedbackPos = config.getDouble("feedbackPos", 0.01);
    p.feedbackVel = config.getDouble("feedbackVel", 0.01);
    p.feedbackAngle = config.getDouble("feedbackAngle", 0.5);
    p.feedbackAngleStand = config.getDouble("feedbackAngleStand", 0.1);
    p.gainsRead = true;
  }
  supportXEntry = registerDebugModify("walk:supportX");
  supportYEntry = registerDebugModify("walk:supportY");
  velXEntry = registerDebugModify("walk:velX");
  velYEntry = registerDebugModify("walk:velY");
  accEntries[0] = registerDebugModify("representation:SensorData:accX");
  accEntries[1] = registerDebugModify("representation:SensorData:accY");
  accEntries[2] = registerDebugModify("representation:SensorData:accZ");
  torsoRotationYEntry = registerDebugModify("WalkStateProvider:torsoRotationY");
  tiltRate = tiltRateTarget = lastEndVelocityY = previousEndVelocityY = 0.;

  predicted = getPredictedWalkState();
  // The local flag turns every later execute into a no-op, while stopRequested asks the program to
  // end.
  if(!predicted)
  {
    logging::error("WalkStateProvider requires PredictedWalkState\n");
    stopped = true;
    stopRequested = true;
  }
}

void WalkStateProvider::lookUp()
{
  // Provided later in the cycle, so these are last cycle's values.
  predicted = getPredictedWalkState();
  currentWalkAction = getCurrentWalkAction();
  refTrajectory = getWalkRefTrajectory();
}

double WalkStateProvider::footSum(int foot) const
{
  const FSRData& f = *getFSRData();
  return foot == 0 ? f.LFL + f.LFR + f.LBL + f.LBR : f.RFL + f.RFR + f.RBL + f.RBR;
}

void WalkStateProvider::execute()
{
  if(stopped)
    return;
  lookUp();
  // Copied before the prediction overwrites it, because writeStepTraces finds the start of a step
  // by comparing the two support legs.
  const WalkState previous = currentState;
  // While the simulation waits, the feet keep their last values, the torso stands upright with the
  // centre of mass at the origin, and the rates are cleared so that no old tilt motion enters the
  // next walk.
  if(predicted->waiting)
  {
    currentState.supportLeg = 2;
    torso = Pose3D(Vector3<>() - getFKModel()->centerOfMass);
    tiltRate = tiltRateTarget = lastEndVelocityY = previousEndVelocityY = 0.;
    return;
  }
  currentState = predicted->walkState();
  applyFeedback();
  // Must follow the feedback: the translation depends on the final rotation, and the roll control
  // may replace the whole torso pose.
  setTorsoPosition();
  if(writeFiles)
    writeStepTraces(previous);
}

void WalkStateProvider::setTorsoPosition()
{
  const RotationMatrix& R = torso.rotation;
  // Rotating the centre of mass and negating it puts it at the origin, the point the foot
  // positions refer to.
  torso.translation = Vector3<>() - R * getFKModel()->centerOfMass;
  const double a = R.getXAngle();
  // In single support the side changes only once the roll has the matching sign; until then the
  // old side stays in force. In double support the sign of the roll alone decides.
  int& hipSide = persistent().hipSide;
  if(currentState.supportLeg == 0 && a < 0.)
    hipSide = 0;
  else if(currentState.supportLeg == 1 && a > 0.)
    hipSide = 1;
  else if(currentState.supportLeg == 2)
    hipSide = a < 0. ? 1 : 0;
  // Height change from rolling about a hip half a leg distance off centre, converted from
  // millimetres to metres. With a distance of 100 and a roll of 0.1 rad, d is 0.05 * sin(0.1),
  // about 0.005 m.
  const double d = getRobotDimensions()->lengthBetweenLegs * 0.5 / 1000. * std::sin(a);
  torso.translation.z += hipSide == 0 ? -d : d;
}

void WalkStateProvider::applyFeedback()
{
  const Correction correction = perceptFeedback();
  rollControl(correction);
}

WalkStateProvider::Correction WalkStateProvider::perceptFeedback()
{
  Persistent& p = persistent();
  const WalkStatePercept& percept = *getWalkStatePercept();
  const WalkAction action = currentWalkAction ? currentWalkAction->walkAction : WalkAction();
  const double running = currentWalkAction ? currentWalkAction->timeActionRunning : 0.;
  const WalkModelParameters& params = getWalkModelRep()->model->parameters;
  Correction c;

  const int n = static_cast<int>(percept.actionDelay);
  const double roll = percept.torso.rotation.getXAngle();
  // Change of the perceived roll since the last cycle, which the roll control uses as a damping
  // term.
  c.dX = roll - p.lastPerceptRoll;
  p.lastPerceptRoll = roll;
  c.percept = percept.walkState();
  perceptRotation = percept.torso.rotation;

  trackTouchdown(action, running);
  c.compensated = compensateActionDelay(action, running, n, c.percept, params);

  double applied = 0.;
  // The percept does not show the latest roll corrections yet, so their sum is added to its roll
  // before it is compared with the present torso.
  for(int i = correctionDelay - 1; i >= 0; --i)
    applied += p.correctionHistory[i];
  c.correctedPerceptRotation = perceptRotation;
  c.correctedPerceptRotation.rotateX(applied);
  // Limits each component to 1 m/s either way, so that an extreme prediction cannot pull the
  // estimate far in one cycle.
  c.compensated.comVelocity = Vector2<>(clampUnit(c.compensated.comVelocity.x), clampUnit(c.compensated.comVelocity.y));
  blendPercept(c);
  return c;
}

// Latches the first cycle in which the action's support foot carries load. The latch is released
// when an action starts, and an action with support leg 2 does not set it.
void WalkStateProvider::trackTouchdown(const WalkAction& action, double running)
{
  Persistent& p = persistent();
  if(running == 0.)
    p.touchdownSeen = false;
  if(!p.touchdownSeen)
    p.touchdownSeen = (action.supportLeg == 0 && footSum(0) > touchdownPressure) ||
                      (action.supportLeg == 1 && footSum(1) > touchdownPressure);
  if(!p.haveLastAction)
  {
    p.lastAction = action;
    p.haveLastAction = true;
  }
}

// The perceived state is `delayCycles` cycles old: it is carried forward
// through the previous action where the current one began since.
WalkState WalkStateProvider::compensateActionDelay(const WalkAction& action, double running, int delayCycles,
                                                   const WalkState& percept, const WalkModelParameters& params)
{
  Persistent& p = persistent();
  const double t0 = timestep + running;
  const double td = timestep * delayCycles;
  // With a timestep of 0.02 s and a delay of 7 cycles, td is 0.14 s. At running = 0.04, t0 is
  // 0.06, so the percept is predicted through the last action for 0.08 s and then through the
  // current one for 0.06 s.
  if(t0 <= td)
    return predictWalkState(action, predictWalkState(p.lastAction, percept, params, td - t0), params, t0);
  // From here the current action covers the whole delay, so the old one is no longer needed. It is
  // replaced only after touchdown, and then serves as the previous action when the next one
  // begins.
  if(p.touchdownSeen)
    p.lastAction = action;
  return predictWalkState(action, percept, params, td);
}

// Pulls the estimated state towards the compensated percept; without feedback
// the percept only follows the estimate.
void WalkStateProvider::blendPercept(Correction& c)
{
  Persistent& p = persistent();
  RotationMatrix& R = torso.rotation;
  // With the percept replaced by the torso's own rotation and dX zeroed, the roll control gets no
  // input from the percept, yet its expected tilt still acts.
  if(!feedback)
  {
    c.dX = 0.;
    perceptRotation = R;
  }
  else if(std::isnan(c.compensated.comVelocity.y) || predicted->supportLeg == 2)
    R = blend(R, c.correctedPerceptRotation, p.feedbackAngleStand);
  else
  {
    // Only the support foot is corrected; the swing foot stays as predicted. With a gain of 0.01,
    // a foot at y = 0.050 and a percept of 0.060 move it to 0.0501.
    const int s = currentState.supportLeg == 1 ? 1 : 0;
    Vector3<>& foot = currentState.feet[s].translation;
    foot.x += (c.compensated.feet[s].translation.x - foot.x) * p.feedbackPos;
    foot.y += (c.compensated.feet[s].translation.y - foot.y) * p.feedbackPos;
    currentState.comVelocity += (c.compensated.comVelocity - currentState.comVelocity) * p.feedbackVel;
    R = blend(R, c.correctedPerceptRotation, p.feedbackAngle);
  }
  // Runs on every path, since both blending and the prior torso could otherwise leave yaw in the
  // result.
  R = withoutYaw(R);
}

void WalkStateProvider::rollControl(const Correction& c)
{
  Persistent& p = persistent();
  const bool active = currentWalkAction && currentWalkAction->active;
  const WalkAction action = currentWalkAction ? currentWalkAction->walkAction : WalkAction();
  const double running = currentWalkAction ? currentWalkAction->timeActionRunning : 0.;

  // Each single-support action starts its expected tilt from zero, so the integral below covers
  // one step only.
  if(running == 0. && action.supportLeg != 2)
    p.expectedTilt = 0.;
  p.tiltHistory.add(p.expectedTilt);
  // Without an active walk the blended rotation is discarded, and the roll steps below start from
  // an upright torso.
  if(!active)
    torso = Pose3D();
  RotationMatrix& R = torso.rotation;

  torsoRotationY = 0.;
  if(torsoRotationYEntry->setMode.load() != 0 || torsoRotationYEntry->watchCount.load() > 0)
    applyDebugModify(*torsoRotationYEntry, torsoRotationY);
  // The integer quotient alternates between even and odd, giving -0.05 or +0.05 rad. At 4000 ms,
  // 4000 / 3000 is 1, hence +0.05.
  if(getDebugRequest("WalkStateProvider:testRotationY"))
    torsoRotationY = 2. * testRotation * ((getFrameInfo()->timeMs / testPeriodMs) % 2) - testRotation;

  // The expected tilt is taken from the history because the perceived roll is old too; comparing
  // it with the newest value would report the delay itself as an error.
  const double eX = p.tiltHistory[expectedTiltDelay] - perceptRotation.getXAngle();
  const double eY = torsoRotationY - perceptRotation.getYAngle();
  p.rollErrors.add(eX);
  p.pitchErrors.add(eY);
  const double correctionRate = p.rollErrors.getAverage() * rollCorrectionGain;

  const double v = currentWalkAction ? currentWalkAction->endState.comVelocity.y : 0.;
  // Mean size of the sideways end velocities of the two steps; the support leg supplies the sign
  // below.
  double m = (std::fabs(previousEndVelocityY) + std::fabs(v)) * 0.5;
  // lastEndVelocityY still holds last cycle's value here, so at the start of an action it is the
  // end velocity planned for the action before it.
  if(running == 0.)
    previousEndVelocityY = lastEndVelocityY;
  lastEndVelocityY = v;
  if(action.supportLeg != 1)
    m = -m;
  // Standing has no side to lean to, so the signed end velocity is used directly.
  if(action.supportLeg == 2)
    m = v;
  const double a = refTrajectory ? std::fabs(refTrajectory->states[0].comVelocity.y) : 0.;
  const double b = refTrajectory ? std::fabs(refTrajectory->states[1].comVelocity.y) : 0.;
  // Tilt per cycle, growing with both the planned and the reference sideways speed; without a
  // reference trajectory it is zero. If both are 0.2 on support leg 0, m is -0.2 and the target is
  // 0.2 * 0.2 * 0.02 * 4 = 0.0032 rad.
  tiltRateTarget = -m * (b + a) * 0.5 * torsoTiltFactor * tiltTargetGain;

  double remaining = action.duration - running;
  // The negated test also catches NaN. It keeps the fraction below at 1 or less, so the rate
  // cannot overshoot its target late in an action.
  if(!(remaining >= timestep))
    remaining = timestep;
  // Reaches the target as the action ends: with 0.1 s left a fifth of the gap is closed, with one
  // timestep left all of it.
  tiltRate += (timestep / remaining) * (tiltRateTarget - tiltRate);
  p.expectedTilt = std::fmax(-maxExpectedTilt, std::fmin(maxExpectedTilt, p.expectedTilt + tiltRate));

  const double alpha = R.getXAngle();
  const double total = tiltRate + correctionRate - perceptRollDamping * c.dX;
  // Beyond maxRoll, only turns back towards upright are accepted. A turn enters the history only
  // when it is applied, so perceptFeedback sums real turns; a NaN total fails both tests and
  // changes nothing.
  if((total < 0. && alpha > -maxRoll) || (total > 0. && alpha < maxRoll))
  {
    R.rotateX(total);
    p.correctionHistory.add(total);
  }
  if(writeFiles)
    writeCorrectionTraces(c);
}

void WalkStateProvider::writeCorrectionTraces(const Correction& c) const
{
  const Persistent& p = persistent();
  const WalkStatePercept& percept = *getWalkStatePercept();
  const TorsoAngles& angles = *getTorsoAngles();
  const RotationMatrix& R = torso.rotation;
  // Marks right support and double support alike with 1.
  const int flag = currentState.supportLeg == 1 || currentState.supportLeg == 2 ? 1 : 0;
  const int j = currentState.supportLeg == 1 ? 1 : 0;
  const FKModel& fk = *getFKModel();
  if(std::FILE* f = openTraceFile("/tmp/torsoangle.txt", true))
  {
    const double footPitch =
      fk.bodyPartPoses ? -fk.bodyPartPoses[c.percept.supportLeg == 1 ? rightFootPart : leftFootPart].rotation.getYAngle()
                       : 0.;
    const Vector3<> point = torso * Vector3<>(0., 0., -0.085);
    const Vector3<>& foot = currentState.feet[j].translation;
    // The last column is where the line from the centre of mass to the foot crosses the height of
    // point, since foot.x / foot.z is the forward offset per unit of height.
    std::fprintf(f, "%lf %lf %lf %lf %lf %lf %lf\n", perceptRotation.getYAngle(), R.getYAngle(), footPitch,
                 torsoRotationY, 0., point.x, point.z * (foot.x / foot.z));
    std::fclose(f);
  }
  if(std::FILE* f = openTraceFile("/tmp/roterr.txt", true))
  {
    std::fprintf(f, "%lf %lf %lf %lf %lf %lf %lf %lf\n", p.rollErrors.getAverage(), currentState.comVelocity.y,
                 angles.angleX, c.percept.comVelocity.y, c.compensated.comVelocity.y,
                 c.correctedPerceptRotation.getXAngle(), R.getXAngle(), perceptRotation.getXAngle());
    std::fclose(f);
  }
  if(std::FILE* f = openTraceFile("/tmp/roterrx.txt", true))
  {
    std::fprintf(f, "%lf %lf %lf %lf %lf %lf %lf %lf\n", p.pitchErrors.getAverage(), currentState.comVelocity.x,
                 angles.angleY, c.percept.comVelocity.x, c.compensated.comVelocity.x,
                 c.correctedPerceptRotation.getYAngle(), R.getYAngle(), perceptRotation.getYAngle());
    std::fclose(f);
  }
  if(std::FILE* f = openTraceFile("/tmp/ymove.txt", true))
  {
    std::fprintf(f, "%d %lf %lf %lf %lf %lf %lf\n", flag, currentState.comVelocity.y, footSum(0), footSum(1),
                 percept.offset.y, c.percept.comVelocity.y, perceptRotation.getXAngle());
    std::fclose(f);
  }
  if(std::FILE* f = openTraceFile("/tmp/xmove.txt", true))
  {
    std::fprintf(f, "%d %lf %lf %lf %lf %lf %lf\n", flag, currentState.comVelocity.x, footSum(0), footSum(1),
                 percept.offset.x, c.percept.comVelocity.x, perceptRotation.getYAngle());
    std::fclose(f);
  }
}

void WalkStateProvider::writeStepTraces(const WalkState& previous)
{
  const double running = currentWalkAction ? currentWalkAction->timeActionRunning : 0.;
  // A step begins when the support leg changes or, while standing, when a new action has just
  // started.
  if(previous.supportLeg != currentState.supportLeg ||
     (previous.supportLeg == 2 && currentState.supportLeg == 2 && running < 0.001))
  {
    stepBegin = previous;
    stepBegin.supportLeg = currentState.supportLeg;
  }
  WalkAction action = currentWalkAction ? currentWalkAction->walkAction : WalkAction();
  // Time left after this cycle; it shortens the action copy and is also the prediction span,
  // giving the expected state at the end of the step.
  const double r = action.duration - running - timestep;
  action.duration = r;
  const WalkState predictedEnd = predictWalkState(action, stepBegin.supportLeg == 2 ? stepBegin : currentState,
                                                  getWalkModelRep()->model->parameters, r);
  // Double support has no single support foot, so foot 0 stands in for the traces.
  const int i = stepBegin.supportLeg == 0 || stepBegin.supportLeg == 1 ? stepBegin.supportLeg : 0;
  if(std::isnan(predictedEnd.feet[i].translation.x))
    logging::info("nan stepBegin.support %d  currentState v %lf %lf  time %lf step begin t %lf  action %d  cop %lf %lf "
                "sw target %lf %lf rotation %lf duration %lf\n",
                stepBegin.supportLeg, currentState.comVelocity.x, currentState.comVelocity.y, currentState.time,
                stepBegin.time, action.supportLeg, action.copOffset.x, action.copOffset.y, action.swingTarget.x,
                action.swingTarget.y, action.rotationRate, r);
  if(std::FILE* f = openTraceFile("/tmp/statesim.txt", true))
  {
    std::fprintf(f, "%lf %lf %lf %lf %lf %lf\n", currentState.feet[i].translation.y, currentState.comVelocity.y,
                 predictedEnd.feet[i].translation.y, predictedEnd.comVelocity.y, torso.rotation.getXAngle(),
                 getWalkStatePercept()->torso.rotation.getXAngle());
    std::fclose(f);
  }
  if(std::FILE* f = openTraceFile("/tmp/statesimx.txt", true))
  {
    std::fprintf(f, "%lf %lf %lf %lf %lf %lf\n", currentState.feet[i].translation.x, currentState.comVelocity.x,
                 predictedEnd.feet[i].translation.x, predictedEnd.comVelocity.x, torso.rotation.getYAngle(),
                 getWalkStatePercept()->torso.rotation.getYAngle());
    std::fclose(f);
  }
  Vector2<> support(currentState.feet[i].translation.x, currentState.feet[i].translation.y);
  // While standing, the support point is the midpoint between the feet, shifted by the requested
  // centre of pressure.
  if(stepBegin.supportLeg == 2)
    support = Vector2<>((currentState.feet[0].translation.x + currentState.feet[1].translation.x) * 0.5,
                        (currentState.feet[0].translation.y + currentState.feet[1].translation.y) * 0.5) +
              action.copOffset;
  publish(supportXEntry, support.x);
  publish(supportYEntry, support.y);
  publish(velXEntry, currentState.comVelocity.x);
  publish(velYEntry, currentState.comVelocity.y);
  const Vector3<>& acc = getSensorData()->acc;
  publish(accEntries[0], acc.x);
  publish(accEntries[1], acc.y);
  publish(accEntries[2], acc.z);
}

void WalkStateProvider::update(CurrentWalkState& state)
{
  state.walkState() = currentState;
  state.torso = torso;
  state.torsoRotationY = torsoRotationY;
}

MAKE_MODULE(WalkStateProvider)
