// Step planning of the pendulum walking engine: the size, timing and
// pendulum of the step after the active one, from the walk request under the
// speed limits, with walk kicks and the stop at the end of a walk.
//
// A request's speed is read as the size of a pair of steps (mm, rad per two
// steps): one step goes half the forward size; sideways motion and turns are
// made by the one step of the pair whose leg is on that side.

#include <algorithm>
#include <climits>
#include <cmath>

#include "modules/motion/QuenmarWalkingEngine/QuenmarStepPlanner.h"

namespace
{
// |x| in whole units (mm, or whole radians for a rotation), truncated toward
// zero first; values beyond the int range saturate.
int absInt(double x)
{
  if(!(std::abs(x) < static_cast<double>(INT_MAX)))
    return INT_MAX;
  return std::abs(static_cast<int>(x));
}

// value limited to [low, high], compared in single precision.
double clampFloat(double value, double low, double high)
{
  const float v = static_cast<float>(value);
  if(v < static_cast<float>(low))
    return static_cast<float>(low);
  if(v > static_cast<float>(high))
    return static_cast<float>(high);
  return value;
}

double withSignOf(double value, double magnitude)
{
  return value > 0. ? magnitude : -magnitude;
}

// +1 for a step supported by the right leg, -1 for the left: the sign of the
// swinging foot's side.
double sideSign(SupportLeg leg)
{
  return leg == SupportLeg::right ? 1. : -1.;
}

// Step end time (s) per second of a kick's duration: a kick's step lasts half
// the kick, and te is half the step.
constexpr float kickStepEndPerDuration = 0.25f;

// A walk request counts as a straight run forward with at most this turn (rad
// per pair of steps) and this sideways size (mm per pair), the heading
// corrections of a walk to a far target, and at least this share of the top
// forward speed: a short way (a goalie stepping onto its spot, the last half
// metre to the ball) keeps the soft start.
constexpr double straightRotation = 0.3;
constexpr double straightSideways = 30.;
constexpr double straightRunSpeedShare = 0.8;

// Speed limits of a step pair (mm, rad per pair).
struct PairSpeedLimits
{
  double x;
  double y;
  double rotation;
};

void setRefXRange(PendulumParameters& next, const QuenmarWalkingEngineParameters& p)
{
  next.refXRange = Range<float>(p.walkRefXSoftLimit.min + static_cast<float>(next.r.x),
                                p.walkRefXSoftLimit.max + static_cast<float>(next.r.x));
}

bool isStopStep(StepType type)
{
  return type == StepType::stopStep || type == StepType::stopStepToStandLeft || type == StepType::stopStepToStandRight;
}

// Target mode brakes so that the robot can stop at the target: at most
// sqrt(2 * distance * acceleration) per axis.
void brakeBeforeTarget(Pose2D& v, const Pose2D& acceleration)
{
  const auto brake = [](double& u, double a) {
    const int m = absInt(u);
    const float limit = static_cast<float>(std::sqrt(2. * m * a));
    if(static_cast<float>(m) > limit)
      u = u >= 0. ? limit : -limit;
  };
  brake(v.translation.x, acceleration.translation.x);
  brake(v.translation.y, acceleration.translation.y);
  brake(v.rotation, acceleration.rotation);
}

// Target mode: a step that would pass the rest of the way to the target
// (scaled like the odometry of upcoming steps) is shortened to reach it.
double noOvershoot(double s, double rest, double scale)
{
  if((s > 0. && rest > 0. && rest < scale * s) || (s < 0. && rest < 0. && rest > scale * s))
    return rest / scale;
  return s;
}

// The pendulum of a planned step: sideways the centre of mass crosses the
// line between the feet at -te and te, forward it passes over the pivot at
// time 0 and starts half a step behind it; the step begins when the sideways
// pendulum is at -s.y / 2, or where it is at the earliest begin allowed.
void solvePendulum(PendulumParameters& next, double halfSpeedMaxX)
{
  // A sideways step begins earlier, further out in its sideways swing. The
  // forward swing, centred at time 0, loses speed over the longer first half
  // of such a step, and a walk at full speed with a small sideways share would
  // keep only about half its speed. So the faster a step goes forward, the
  // less it may begin before -te; it then goes less far sideways.
  constexpr double earliestAtFullSpeedX = 1.05; // times te
  constexpr double earliestGainAtRest = 3.;     // added times te for a step in place
  next.x0 = Vector2<>(0., -next.r.y / std::cosh(next.k.y * static_cast<double>(next.tb)));
  next.xv0 = Vector2<>(-0.5 * next.s.translation.x * next.k.x / std::sinh(next.k.x * static_cast<double>(next.tb)), 0.);
  const float cosine = static_cast<float>((-0.5 * next.s.translation.y - next.r.y) / next.x0.y);
  next.tb = static_cast<float>(sidewaysPhaseAt(cosine) / next.k.y);
  const double forwardShare = std::min(1., std::abs(next.s.translation.x) / halfSpeedMaxX);
  const float earliest =
      -next.te * static_cast<float>(earliestAtFullSpeedX + earliestGainAtRest * (1. - forwardShare));
  const bool capped = next.tb < earliest;
  if(capped)
    next.tb = earliest;
  const double tb = next.tb;
  next.startPosition =
      Vector2<>(std::sinh(next.k.x * tb) * next.xv0.x / next.k.x + next.r.x,
                capped ? next.r.y + next.x0.y * std::cosh(next.k.y * tb) : -0.5 * next.s.translation.y);
  next.startVelocity = Vector2<>(std::cosh(next.k.x * tb) * next.xv0.x, next.x0.y * next.k.y * std::sinh(next.k.y * tb));
  next.refX = static_cast<float>(next.r.x);
}
} // namespace

void QuenmarStepPlanner::attach(const Parameters& parameters, const KickPlayer& kicks, const PendulumPlayer& observed,
                                const StepSize& stepOffset, Config& config)
{
  this->parameters = &parameters;
  this->kicks = &kicks;
  this->observed = &observed;
  this->stepOffset = &stepOffset;
  this->config = &config;
  // Read at the first planned lift; named now so that command-line overrides count as known.
  config.declare("walkLiftOffsetZAtFullSpeedX");
  config.declare("walkKickLiftOffsetZAtFullSpeedX");
}

void QuenmarStepPlanner::startWalk(SupportLeg leg, const Pose2D& stepPairSize)
{
  plannedStepLeg = leg;
  lastStepPairSize = stepPairSize;
}

void QuenmarStepPlanner::followRobot(const Pose2D& motion)
{
  if(request.walkRequest.mode == WalkRequest::targetMode)
    request.walk -= motion;
}

void QuenmarStepPlanner::generateNextStepSize(SupportLeg leg, StepType stepType, int kickType,
                                                PendulumParameters& next)
{
  // The delayed copy plans first; the observed player gets the same step.
  if(leg == plannedStepLeg)
  {
    next = plannedStep;
    return;
  }
  plannedStepLeg = leg;

  const StepSize previous = next.s;
  startFromRestingStep(leg, next);
  if(isStopStep(stepType))
    planRestAfterStop(stepType, next);
  else
  {
    if(!planStop(leg, previous, next))
    {
      planStepSize(leg, kickType, next);
      planLift(leg, next.kickType != 0 || kickType != 0, next);
    }
    lastStepPairSize = Pose2D(static_cast<float>(previous.rotation + next.s.rotation),
                              previous.translation.x + next.s.translation.x,
                              previous.translation.y + next.s.translation.y);
    solvePendulum(next, 0.5 * parameters->speedMax.translation.x);
  }
  plannedStep = next;
}

void QuenmarStepPlanner::startFromRestingStep(SupportLeg leg, PendulumParameters& next) const
{
  const Parameters& p = *parameters;
  const double sign = sideSign(leg);
  next.stepType = StepType::normalStep;
  next.kickType = 0;
  next.s = StepSize();
  next.lift = Vector3<>(p.walkLiftOffset.x, sign * p.walkLiftOffset.y, p.walkLiftOffset.z);
  next.liftRotation = Vector3<>();
  next.antiLift = Vector3<>(p.walkAntiLiftOffset.x, sign * p.walkAntiLiftOffset.y, p.walkAntiLiftOffset.z);
  next.r = Vector2<>(p.walkRefX, -sign * p.walkRefY);
  next.rv = Vector2<>();
  next.k = p.walkK;
  next.te = p.te;
  next.tb = -next.te;
  next.nextStepSizeXRange = nextStepSizeXLimits(p);
  setRefXRange(next, p);
}

void QuenmarStepPlanner::planRestAfterStop(StepType stopType, PendulumParameters& next) const
{
  // The empty step in whose frame the centre of mass comes to rest, between
  // the feet, or over one foot for a standing kick (where the one-leg stand
  // holds it: kickComPosition instead of standComPosition).
  const Parameters& p = *parameters;
  Vector2<> rest(p.walkRefX, 0.);
  if(stopType != StepType::stopStep)
  {
    const double side = p.standComPosition.y - p.kickComPosition.y;
    rest.x += p.kickComPosition.x - p.standComPosition.x;
    rest.y = stopType == StepType::stopStepToStandLeft ? side : -side;
  }
  next.te = next.tb = 0.f;
  next.x0 = rest - next.r;
  next.xv0 = Vector2<>();
  next.startPosition = rest;
  next.startVelocity = Vector2<>();
}

bool QuenmarStepPlanner::planStop(SupportLeg leg, const StepSize& previous, PendulumParameters& next) const
{
  // The walk ends once the previous step is short enough; a one-leg stand
  // for a standing kick ends on the step supported by that leg.
  if(!(absInt(previous.translation.x) <= 0.5 * parameters->speedMax.translation.x))
    return false;
  if(request.motionType == QuenmarMotionType::stand)
  {
    next.stepType = StepType::stopStep;
    return true;
  }
  if(request.motionType == QuenmarMotionType::standLeft && leg == SupportLeg::left)
  {
    next.stepType = StepType::stopStepToStandLeft;
    return true;
  }
  if(request.motionType == QuenmarMotionType::standRight && leg == SupportLeg::right)
  {
    next.stepType = StepType::stopStepToStandRight;
    return true;
  }
  return false;
}

void QuenmarStepPlanner::planStepSize(SupportLeg leg, int kickType, PendulumParameters& next)
{
  // Odd kicks (left foot) are played on a step supported by the right leg,
  // even kicks on one supported by the left leg; a kick is not started twice
  // for the same request.
  const int k = kicks->usableKickType(request.walkRequest.kickType);
  const bool kickFitsLeg = ((k - 1) % 2 == 1) == (leg == SupportLeg::left);
  if(!instable && k != 0 && !kicks->isStandingKick(k) && kickFitsLeg && k != previousKickType)
  {
    previousKickType = k;
    next.kickType = k;
    planKickStep(k, true, next);
  }
  else if(kickType != 0)
    planKickStep(kickType, false, next); // the step after the kick
  else if(!instable) // unstable: step in place
  {
    if(k == 0)
      previousKickType = 0;
    planWalkStep(leg, next);
  }
}

void QuenmarStepPlanner::planKickStep(int kick, bool preStep, PendulumParameters& next) const
{
  // Its size, pivot x and duration from the kick's description.
  if(preStep)
    kicks->evaluatePreStepSize(kick, next.s.rotation, next.s.translation);
  else
    kicks->evaluateStepSize(kick, next.s.rotation, next.s.translation);
  next.r.x = kicks->evaluateRefX(kick, static_cast<float>(next.r.x));
  setRefXRange(next, *parameters);
  const float duration = kicks->evaluateDuration(kick);
  if(duration != 0.f)
  {
    next.te = kickStepEndPerDuration * duration;
    next.tb = -next.te;
  }
}

Pose2D QuenmarStepPlanner::requestedStepPairSize(const WalkRequest& walkRequest, Pose2D& target) const
{
  const Parameters& p = *parameters;
  if(walkRequest.mode == WalkRequest::targetMode)
  {
    // What is left of the target after the steps already planned.
    const Pose2D& upcomingScale = p.odometryUpcomingScale;
    const StepSize& n = observed->next.s;
    const double rho = sideSign(observed->supportLeg);
    Pose2D upcoming((n.rotation - 0.5 * stepOffset->rotation) * upcomingScale.rotation,
                    (n.translation.x - 0.5 * stepOffset->translation.x) * upcomingScale.translation.x,
                    (n.translation.y - 0.5 * stepOffset->translation.y) * upcomingScale.translation.y);
    const Pose2D& offset = p.odometryUpcomingOffset;
    const Pose2D upcomingOffset(rho * offset.rotation, offset.translation.x, rho * offset.translation.y);
    upcoming = upcoming + upcomingOffset;
    target = request.walk - upcoming - upcomingOffset; // the offset is taken off twice
    return Pose2D(2. * target.rotation / upcomingScale.rotation, 2. * target.translation.x / upcomingScale.translation.x,
                  2. * target.translation.y / upcomingScale.translation.y);
  }
  if(walkRequest.mode == WalkRequest::percentageSpeedMode)
    return Pose2D(walkRequest.speed.rotation * p.speedMax.rotation,
                  walkRequest.speed.translation.x *
                      (walkRequest.speed.translation.x < 0. ? p.speedMaxBackwards : p.speedMax.translation.x),
                  walkRequest.speed.translation.y * p.speedMax.translation.y);
  return walkRequest.speed;
}

void QuenmarStepPlanner::limitStepPairSize(bool targetMode, const Pose2D& fraction, Pose2D& v) const
{
  const Parameters& p = *parameters;

  // Speed ellipse: a request outside it lowers the limits to its scaled size.
  PairSpeedLimits max{v.translation.x < 0. ? p.speedMaxBackwards : p.speedMax.translation.x, p.speedMax.translation.y,
                      p.speedMax.rotation};
  const Pose2D& minimum = p.speedMaxMin;
  Vector3<> q(v.translation.x / (max.x + minimum.translation.x), v.translation.y / (max.y + minimum.translation.y),
              v.rotation / (max.rotation + minimum.rotation));
  const float n = static_cast<float>(q.abs());
  if(n > 1.f)
  {
    q /= n;
    max.x = std::min(max.x, std::abs((max.x + minimum.translation.x) * q.x));
    max.y = std::min(max.y, std::abs((max.y + minimum.translation.y) * q.y));
    max.rotation = std::min(max.rotation, std::abs((max.rotation + minimum.rotation) * q.z));
  }

  const Pose2D& change = p.speedMaxChange;
  if(targetMode)
    brakeBeforeTarget(v, change);

  // Sideways and turning speed change by at most their limits per step pair.
  const Pose2D& last = lastStepPairSize;
  v.translation.y = clampFloat(v.translation.y, last.translation.y - change.translation.y,
                               last.translation.y + change.translation.y);
  v.rotation = clampFloat(v.rotation, last.rotation - change.rotation, last.rotation + change.rotation);

  // The turn is compared in full, not in whole radians: a turn below 1 rad per step
  // pair obeys the ellipse too. Long steps that also turn fast topple the robot when
  // the request changes.
  if(std::abs(v.rotation) > max.rotation)
    v.rotation = withSignOf(v.rotation, max.rotation);
  if(absInt(v.translation.x) > max.x)
    v.translation.x = withSignOf(v.translation.x, max.x);
  if(absInt(v.translation.y) > max.y)
    v.translation.y = withSignOf(v.translation.y, max.y);

  // Target mode: the request's speed is the allowed fraction of the maxima.
  if(targetMode)
  {
    const double fx = p.speedMax.translation.x * fraction.translation.x;
    const double fy = p.speedMax.translation.y * fraction.translation.y;
    const double fr = p.speedMax.rotation * fraction.rotation;
    v.translation.x = clampFloat(v.translation.x, -fx, fx);
    v.translation.y = clampFloat(v.translation.y, -fy, fy);
    v.rotation = clampFloat(v.rotation, -fr, fr);
  }
}

void QuenmarStepPlanner::planWalkStep(SupportLeg leg, PendulumParameters& next)
{
  const WalkRequest& walkRequest = request.walkRequest;
  const bool targetMode = walkRequest.mode == WalkRequest::targetMode;
  Pose2D target; // target mode: the rest of the way
  Pose2D v = requestedStepPairSize(walkRequest, target);
  limitStepPairSize(targetMode, walkRequest.speed, v);

  next.s.translation = Vector3<>(static_cast<float>(0.5 * v.translation.x), static_cast<float>(v.translation.y), 0.);
  next.s.rotation = static_cast<float>(v.rotation);
  planGait(leg, v, next);
  letStraightWalkAccelerate(v, next);

  // Sideways steps and turns are made by the leg on whose side they go.
  if((v.translation.y < 0. && leg == SupportLeg::left) || (v.translation.y > 0. && leg == SupportLeg::right))
    next.s.translation.y = 0.;
  if((v.rotation < 0. && leg == SupportLeg::left) || (v.rotation > 0. && leg == SupportLeg::right))
    next.s.rotation = 0.f;

  if(targetMode)
  {
    const Pose2D& upcomingScale = parameters->odometryUpcomingScale;
    next.s.translation.x = noOvershoot(next.s.translation.x, target.translation.x, upcomingScale.translation.x);
    next.s.translation.y = noOvershoot(next.s.translation.y, target.translation.y, upcomingScale.translation.y);
    next.s.rotation = static_cast<float>(noOvershoot(next.s.rotation, target.rotation, upcomingScale.rotation));
  }
}

void QuenmarStepPlanner::letStraightWalkAccelerate(const Pose2D& v, PendulumParameters& next)
{
  // The walk gains speed only as far as the pivot may lie behind the centre
  // of mass; with the soft range it takes some 6 s from standing to full
  // speed. Walking straight forward the pivot may go further back, so the
  // walk starts and catches up quickly; turning or stepping sideways at the
  // same time, that much pull tips the robot over, so there it keeps the
  // soft range. How far back is the configuration's: the further, the longer
  // the strides of a robot that falls while speeding up, and a stand-up from
  // the front that starts over such a stride misses more often.
  const Parameters& p = *parameters;
  if(!refXMinStraightForward.isBound())
    refXMinStraightForward = config->bindDouble("walkRefXSoftLimitMinStraightForward", p.walkRefXSoftLimit.min);
  if(v.translation.x >= straightRunSpeedShare * p.speedMax.translation.x && std::abs(v.rotation) <= straightRotation &&
     std::abs(v.translation.y) <= straightSideways)
    next.refXRange.min = std::min(next.refXRange.min,
                                  static_cast<float>(refXMinStraightForward.get() + static_cast<float>(next.r.x)));
}

void QuenmarStepPlanner::planGait(SupportLeg leg, const Pose2D& v, PendulumParameters& next) const
{
  // The gait follows the forward speed only as fast as it may change.
  const Parameters& p = *parameters;
  const Pose2D& last = lastStepPairSize;
  const double xc = clampFloat(v.translation.x, last.translation.x - p.speedMaxChange.translation.x,
                               last.translation.x + p.speedMaxChange.translation.x);

  // Duration and pivot between their values at rest and at full speed.
  const double halfSpeedMaxX = 0.5 * p.speedMax.translation.x;
  const double sign = sideSign(leg);
  const int ax = absInt(0.5 * xc);
  const int ay = absInt(v.translation.y);
  next.te = next.te + ay * static_cast<float>((p.teAtFullSpeedY - next.te) / p.speedMax.translation.y) +
            ax * static_cast<float>((p.teAtFullSpeedX - next.te) / halfSpeedMaxX);
  next.tb = -next.te;
  next.r.x = next.r.x + static_cast<float>(static_cast<float>((p.walkRefXAtFullSpeedX - p.walkRefX) / halfSpeedMaxX) * ax);
  setRefXRange(next, p);
  next.r.y = next.r.y - sign * (ay * static_cast<float>((p.walkRefYAtFullSpeedY - p.walkRefY) / p.speedMax.translation.y) +
                                static_cast<float>((p.walkRefYAtFullSpeedX - p.walkRefY) / halfSpeedMaxX) * ax);
}

void QuenmarStepPlanner::planLift(SupportLeg leg, bool kickStep, PendulumParameters& next)
{
  // Lift of the swinging foot from the final step size.
  const Parameters& p = *parameters;
  const double sign = sideSign(leg);
  const double halfSpeedMaxX = 0.5 * p.speedMax.translation.x;
  const double sy = next.s.translation.y;
  const int ay = absInt(sy);
  const double speedMaxY = p.speedMax.translation.y;
  next.liftRotation = Vector3<>(sign * p.walkLiftRotation.x * std::abs(sy) / speedMaxY,
                                next.s.translation.x > 0. ? p.walkLiftRotation.y * next.s.translation.x / halfSpeedMaxX : 0.,
                                sign * p.walkLiftRotation.z);
  const auto blend = [&](const Vector3<>& atRest, const Vector3<>& atFullSpeedY) {
    return Vector3<>(static_cast<float>((atFullSpeedY.x - atRest.x) / speedMaxY) * ay,
                     sign * static_cast<float>((atFullSpeedY.y - atRest.y) / speedMaxY) * ay,
                     static_cast<float>((atFullSpeedY.z - atRest.z) / speedMaxY) * ay);
  };
  next.lift += blend(p.walkLiftOffset, p.walkLiftOffsetAtFullSpeedY);
  // Long forward steps need a higher swing to clear the ground; the same
  // height makes backward and sideways steps topple, so only forward
  // steps blend towards it.
  if(!liftZAtFullSpeedX.isBound())
    liftZAtFullSpeedX = config->bindDouble("walkLiftOffsetZAtFullSpeedX", p.walkLiftOffset.z);
  // The in-walk kicks were tuned with their steps' swing height: a walk that
  // swings lower to step faster would otherwise take the strike's height
  // with it (the strong kick then only nudges the ball).
  if(!kickLiftZAtFullSpeedX.isBound())
    kickLiftZAtFullSpeedX = config->bindDouble("walkKickLiftOffsetZAtFullSpeedX", liftZAtFullSpeedX.get());
  const double forwardLift = kickStep ? kickLiftZAtFullSpeedX.get() : liftZAtFullSpeedX.get();
  if(next.s.translation.x > 0.)
    next.lift.z += (forwardLift - p.walkLiftOffset.z) * std::min(1., next.s.translation.x / halfSpeedMaxX);
  next.antiLift += blend(p.walkAntiLiftOffset, p.walkAntiLiftOffsetAtFullSpeedY);
}
