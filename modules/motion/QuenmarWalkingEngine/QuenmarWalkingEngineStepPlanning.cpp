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

#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"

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
} // namespace

int QuenmarWalkingEngine::requestedKickType() const
{
  return kickPlayer.usableKickType(getMotionRequest()->complexWalkRequest.kickType);
}

void QuenmarWalkingEngine::generateNextStepSize(SupportLeg leg, StepType stepType, int kickType,
                                                PendulumParameters& next)
{
  // The delayed copy plans first; the observed player gets the same step.
  if(leg == plannedStepLeg)
  {
    next = plannedStep;
    return;
  }
  plannedStepLeg = leg;

  const Parameters& p = parameters;
  const WalkRequest& request = getMotionRequest()->complexWalkRequest;
  const double sign = leg == SupportLeg::right ? 1. : -1.;
  const StepSize prev = next.s;
  const double halfSpeedMaxX = 0.5 * p.speedMax.translation.x;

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
  next.nextStepSizeXRange =
      Range<float>(-0.55f * p.speedMaxBackwards, 0.55f * static_cast<float>(p.speedMax.translation.x));
  const auto setRefXRange = [&] {
    next.refXRange = Range<float>(p.walkRefXSoftLimit.min + static_cast<float>(next.r.x),
                                  p.walkRefXSoftLimit.max + static_cast<float>(next.r.x));
  };
  setRefXRange();

  // After a stop step: the empty step in whose frame the centre of mass comes
  // to rest, between the feet, or over one foot for a standing kick (where
  // the one-leg stand holds it: kickComPosition instead of standComPosition).
  if(stepType == StepType::stopStep || stepType == StepType::stopStepToStandLeft ||
     stepType == StepType::stopStepToStandRight)
  {
    Vector2<> rest(p.walkRefX, 0.);
    if(stepType != StepType::stopStep)
    {
      const double side = p.standComPosition.y - p.kickComPosition.y;
      rest.x += p.kickComPosition.x - p.standComPosition.x;
      rest.y = stepType == StepType::stopStepToStandLeft ? side : -side;
    }
    next.te = next.tb = 0.f;
    next.x0 = rest - next.r;
    next.xv0 = Vector2<>();
    next.startPosition = rest;
    next.startVelocity = Vector2<>();
    plannedStep = next;
    return;
  }

  // The walk ends once the previous step is short enough; a one-leg stand
  // for a standing kick ends on the step supported by that leg.
  const bool shortStep = absInt(prev.translation.x) <= halfSpeedMaxX;
  bool planned = false;
  if(shortStep && requestedMotionType == MotionType::stand)
  {
    next.stepType = StepType::stopStep;
    planned = true;
  }
  else if(shortStep && ((requestedMotionType == MotionType::standLeft && leg == SupportLeg::left) ||
                        (requestedMotionType == MotionType::standRight && leg == SupportLeg::right)))
  {
    next.stepType = requestedMotionType == MotionType::standLeft ? StepType::stopStepToStandLeft
                                                                 : StepType::stopStepToStandRight;
    planned = true;
  }

  if(!planned)
  {
    // A kick's step: its size, pivot x and duration from the description.
    const auto planKickStep = [&](int kick, bool preStep) {
      if(preStep)
        kickPlayer.evaluatePreStepSize(kick, next.s.rotation, next.s.translation);
      else
        kickPlayer.evaluateStepSize(kick, next.s.rotation, next.s.translation);
      next.r.x = kickPlayer.evaluateRefX(kick, static_cast<float>(next.r.x));
      setRefXRange();
      const float duration = kickPlayer.evaluateDuration(kick);
      if(duration != 0.f)
      {
        next.te = 0.25f * duration;
        next.tb = -next.te;
      }
    };

    // Odd kicks (left foot) are played on a step supported by the right leg,
    // even kicks on one supported by the left leg; a kick is not started twice
    // for the same request.
    const int k = requestedKickType();
    if(!instable && k != 0 && !kickPlayer.isStandingKick(k) && (((k - 1) % 2 == 1) == (leg == SupportLeg::left)) &&
       k != previousKickType)
    {
      previousKickType = k;
      next.kickType = k;
      planKickStep(k, true);
    }
    else if(kickType != 0)
      planKickStep(kickType, false); // the step after the kick
    else if(!instable) // unstable: step in place
    {
      if(k == 0)
        previousKickType = 0;

      // The requested size of a step pair.
      Pose2D v;
      Pose2D target; // target mode: what is left of the target after the steps already planned
      const bool targetMode = request.mode == WalkRequest::targetMode;
      const Pose2D& upcomingScale = p.odometryUpcomingScale;
      if(targetMode)
      {
        const StepSize& n = observedPendulumPlayer.next.s;
        const double rho = observedPendulumPlayer.supportLeg == SupportLeg::right ? 1. : -1.;
        Pose2D upcoming((n.rotation - 0.5 * stepOffset.rotation) * upcomingScale.rotation,
                        (n.translation.x - 0.5 * stepOffset.translation.x) * upcomingScale.translation.x,
                        (n.translation.y - 0.5 * stepOffset.translation.y) * upcomingScale.translation.y);
        const Pose2D& offset = p.odometryUpcomingOffset;
        const Pose2D upcomingOffset(rho * offset.rotation, offset.translation.x, rho * offset.translation.y);
        upcoming = upcoming + upcomingOffset;
        target = requestedWalk - upcoming - upcomingOffset; // the offset is taken off twice
        v = Pose2D(2. * target.rotation / upcomingScale.rotation, 2. * target.translation.x / upcomingScale.translation.x,
                   2. * target.translation.y / upcomingScale.translation.y);
      }
      else if(request.mode == WalkRequest::percentageSpeedMode)
        v = Pose2D(request.speed.rotation * p.speedMax.rotation,
                   request.speed.translation.x *
                       (request.speed.translation.x < 0. ? p.speedMaxBackwards : p.speedMax.translation.x),
                   request.speed.translation.y * p.speedMax.translation.y);
      else
        v = request.speed;

      // Speed ellipse: a request outside it lowers the limits to its scaled size.
      double mx = v.translation.x < 0. ? p.speedMaxBackwards : p.speedMax.translation.x;
      double my = p.speedMax.translation.y;
      double mr = p.speedMax.rotation;
      const Pose2D& minimum = p.speedMaxMin;
      Vector3<> q(v.translation.x / (mx + minimum.translation.x), v.translation.y / (my + minimum.translation.y),
                  v.rotation / (mr + minimum.rotation));
      const float n = static_cast<float>(q.abs());
      if(n > 1.f)
      {
        q /= n;
        mx = std::min(mx, std::abs((mx + minimum.translation.x) * q.x));
        my = std::min(my, std::abs((my + minimum.translation.y) * q.y));
        mr = std::min(mr, std::abs((mr + minimum.rotation) * q.z));
      }

      // Target mode brakes so that the robot can stop at the target: at most
      // sqrt(2 * distance * acceleration).
      const Pose2D& change = p.speedMaxChange;
      if(targetMode)
      {
        const auto brake = [](double& u, double acceleration) {
          const int m = absInt(u);
          const float limit = static_cast<float>(std::sqrt(2. * m * acceleration));
          if(static_cast<float>(m) > limit)
            u = u >= 0. ? limit : -limit;
        };
        brake(v.translation.x, change.translation.x);
        brake(v.translation.y, change.translation.y);
        brake(v.rotation, change.rotation);
      }

      const Pose2D& last = lastStepPairSize;
      v.translation.y = clampFloat(v.translation.y, last.translation.y - change.translation.y,
                                   last.translation.y + change.translation.y);
      v.rotation = clampFloat(v.rotation, last.rotation - change.rotation, last.rotation + change.rotation);

      if(absInt(v.rotation) > mr)
        v.rotation = withSignOf(v.rotation, mr);
      if(absInt(v.translation.x) > mx)
        v.translation.x = withSignOf(v.translation.x, mx);
      if(absInt(v.translation.y) > my)
        v.translation.y = withSignOf(v.translation.y, my);

      // Target mode: the request's speed is the allowed fraction of the maxima.
      if(targetMode)
      {
        const Pose2D& fraction = request.speed;
        const double fx = p.speedMax.translation.x * fraction.translation.x;
        const double fy = p.speedMax.translation.y * fraction.translation.y;
        const double fr = p.speedMax.rotation * fraction.rotation;
        v.translation.x = clampFloat(v.translation.x, -fx, fx);
        v.translation.y = clampFloat(v.translation.y, -fy, fy);
        v.rotation = clampFloat(v.rotation, -fr, fr);
      }

      next.s.translation = Vector3<>(static_cast<float>(0.5 * v.translation.x), static_cast<float>(v.translation.y), 0.);
      next.s.rotation = static_cast<float>(v.rotation);
      // The gait follows the forward speed only as fast as it may change.
      const double xc = clampFloat(v.translation.x, last.translation.x - change.translation.x,
                                   last.translation.x + change.translation.x);

      // Duration and pivot between their values at rest and at full speed.
      const int ax = absInt(0.5 * xc);
      const int ay = absInt(v.translation.y);
      next.te = next.te + ay * static_cast<float>((p.teAtFullSpeedY - next.te) / p.speedMax.translation.y) +
                ax * static_cast<float>((p.teAtFullSpeedX - next.te) / halfSpeedMaxX);
      next.tb = -next.te;
      next.r.x = next.r.x + static_cast<float>(static_cast<float>((p.walkRefXAtFullSpeedX - p.walkRefX) / halfSpeedMaxX) * ax);
      setRefXRange();
      next.r.y = next.r.y - sign * (ay * static_cast<float>((p.walkRefYAtFullSpeedY - p.walkRefY) / p.speedMax.translation.y) +
                                    static_cast<float>((p.walkRefYAtFullSpeedX - p.walkRefY) / halfSpeedMaxX) * ax);

      // Sideways steps and turns are made by the leg on whose side they go.
      if((v.translation.y < 0. && leg == SupportLeg::left) || (v.translation.y > 0. && leg == SupportLeg::right))
        next.s.translation.y = 0.;
      if((v.rotation < 0. && leg == SupportLeg::left) || (v.rotation > 0. && leg == SupportLeg::right))
        next.s.rotation = 0.f;

      // Target mode: no step beyond the target.
      if(targetMode)
      {
        const auto noOvershoot = [](double s, double rest, double scale) {
          if((s > 0. && rest > 0. && rest < scale * s) || (s < 0. && rest < 0. && rest > scale * s))
            return rest / scale;
          return s;
        };
        next.s.translation.x = noOvershoot(next.s.translation.x, target.translation.x, upcomingScale.translation.x);
        next.s.translation.y = noOvershoot(next.s.translation.y, target.translation.y, upcomingScale.translation.y);
        next.s.rotation =
            static_cast<float>(noOvershoot(next.s.rotation, target.rotation, upcomingScale.rotation));
      }
    }

    // Lift of the swinging foot from the final step size.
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
      liftZAtFullSpeedX = config.bindDouble("walkLiftOffsetZAtFullSpeedX", p.walkLiftOffset.z);
    if(next.s.translation.x > 0.)
      next.lift.z += (liftZAtFullSpeedX.get() - p.walkLiftOffset.z) * std::min(1., next.s.translation.x / halfSpeedMaxX);
    next.antiLift += blend(p.walkAntiLiftOffset, p.walkAntiLiftOffsetAtFullSpeedY);
  }

  lastStepPairSize = Pose2D(static_cast<float>(prev.rotation + next.s.rotation),
                            prev.translation.x + next.s.translation.x, prev.translation.y + next.s.translation.y);

  // The pendulum of the new step: sideways the centre of mass crosses the
  // line between the feet at -te and te, forward it passes over the pivot at
  // time 0 and starts half a step behind it; the step begins when the
  // sideways pendulum is at -s.y / 2.
  next.x0 = Vector2<>(0., -next.r.y / std::cosh(next.k.y * static_cast<double>(next.tb)));
  next.xv0 = Vector2<>(-0.5 * next.s.translation.x * next.k.x / std::sinh(next.k.x * static_cast<double>(next.tb)), 0.);
  const float cosine = static_cast<float>((-0.5 * next.s.translation.y - next.r.y) / next.x0.y);
  float begin = -0.000001f;
  if(!(cosine < 1.f))
  {
    const double angle = std::acosh(static_cast<double>(cosine));
    if(!(angle < 0.000001))
      begin = -static_cast<float>(angle);
  }
  next.tb = static_cast<float>(begin / next.k.y);
  const double tb = next.tb;
  next.startPosition =
      Vector2<>(std::sinh(next.k.x * tb) * next.xv0.x / next.k.x + next.r.x, -0.5 * next.s.translation.y);
  next.startVelocity = Vector2<>(std::cosh(next.k.x * tb) * next.xv0.x, next.x0.y * next.k.y * std::sinh(next.k.y * tb));
  next.refX = static_cast<float>(next.r.x);

  plannedStep = next;
}
