#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"

#include <algorithm>
#include <cmath>

#include "math/Common.h"
#include "math/Matrix.h"
#include "math/RotationMatrix.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"

namespace
{
using Vector2f = Vector<2, float>;
using Vector3f = Vector<3, float>;
using Vector4f = Vector<4, float>;
using Matrix2f = Matrix<2, 2, float>;
using Matrix3f = Matrix<3, 3, float>;
using Matrix4f = Matrix<4, 4, float>;

// The solvers work in single precision: coefficients and right-hand sides are
// rounded to float, the solutions stored back as doubles.
float f(double value)
{
  return static_cast<float>(value);
}

// cosh and sinh of k * t with the float time widened first.
double ch(double k, float t)
{
  return std::cosh(k * static_cast<double>(t));
}
double sh(double k, float t)
{
  return std::sinh(k * static_cast<double>(t));
}
} // namespace

void PendulumPlayer::passTime(float dt)
{
  t += dt;
  if(!(t >= 0.f)) // before the step's time 0, or not a number
    return;
  launching = false;
  if(t < te)
    return;
  if(hasMovingPivotX())
    active = false; // the stop step is over: the walk ends
  else
    switchStep();
}

void PendulumPlayer::switchStep()
{
  const float peX = f(positionAt(0, te));
  const float peY = f(positionAt(1, te));
  const float veX = f(velocityAt(0, te));
  const float veY = f(velocityAt(1, te));
  const float endedTe = te;
  const SupportLeg endedLeg = supportLeg;

  static_cast<PendulumParameters&>(*this) = next;
  supportLeg = endedLeg == SupportLeg::left ? SupportLeg::right : SupportLeg::left;
  t = t - endedTe + tb; // the overshoot carries over

  // The step after the new one is supported by the leg of the step that ended.
  planner->generateNextStepSize(endedLeg, stepType, kickType, next);

  // The state at the switch, in the new step's frame.
  computeSwapTimes(tb, f(static_cast<double>(peY) - s.translation.y), veY, 0.f);
  computeNextStep(tb, f(static_cast<double>(peX) - s.translation.x), veX, 0.f);
}

void PendulumPlayer::computeSwapTimes(float ts, float ps, float vs, float e)
{
  if(te - ts < 0.005f)
    return;
  const double ky = k.y;

  if(hasMovingPivotY())
  {
    // Pivot and pendulum so that the step passes (ps, vs) at ts and ends in
    // the next step's start state: unknowns r, rv, x0, xv0.
    const Matrix4f a(Vector4f(1.f, 0.f, 1.f, 0.f), Vector4f(te, 1.f, ts, 1.f),
                     Vector4f(f(ch(ky, te)), f(ky * sh(ky, te)), f(ch(ky, ts)), f(ky * sh(ky, ts))),
                     Vector4f(f(sh(ky, te) / ky), f(ch(ky, te)), f(sh(ky, ts) / ky), f(ch(ky, ts))));
    const Vector4f b(f(next.s.translation.y + next.startPosition.y), f(next.startVelocity.y), ps, vs);
    Vector4f x;
    if(!a.solve(b, x))
    {
      // Keep the previous pendulum; the walk goes on.
      WALKING_ENGINE_ASSERT(false);
      return;
    }
    r.y = x[0];
    rv.y = x[1];
    x0.y = x[2];
    xv0.y = x[3];
    return;
  }

  const QuenmarWalkingEngineParameters& p = *parameters;
  if(e != 0.f && planner->activeBalanceStepSize().y != 0. && kickType == 0)
  {
    // The next step starts shifted by -b*e/2 and keeps its pendulum: it
    // begins earlier or later on the same curve.
    const double b = planner->isInstable() ? p.balanceStepSizeWhenInstable.y : planner->activeBalanceStepSize().y;
    const float w = f(b * e - 2. * next.startPosition.y) * -0.5f;
    const float cosine = f((w - next.r.y) / next.x0.y);
    const float begin = sidewaysPhaseAt(cosine);
    next.startPosition.y = w;
    next.tb = f(begin / next.k.y);
    next.startVelocity.y = next.k.y * next.x0.y * sh(next.k.y, next.tb);
  }

  WALKING_ENGINE_ASSERT(next.xv0.y == 0.f);

  // Fixed pivot: unknowns r, x0, xv0.
  const Matrix3f a(Vector3f(0.f, 1.f, 0.f), Vector3f(f(ky * sh(ky, te)), f(ch(ky, ts)), f(ky * sh(ky, ts))),
                   Vector3f(f(ch(ky, te)), f(sh(ky, ts) / ky), f(ch(ky, ts))));
  const Vector3f b(f(next.startVelocity.y), ps, vs);
  Vector3f x;
  if(!a.solve(b, x))
  {
    WALKING_ENGINE_ASSERT(false);
    return;
  }
  r.y = x[0];
  x0.y = x[1];
  xv0.y = x[2];
  rv.y = 0.;
  // The next frame lies where the centre of mass arrives at the next start.
  next.s.translation.y = f(positionAt(1, te)) - next.startPosition.y;
}

void PendulumPlayer::computeNextStep(float ts, float ps, float vs, float e)
{
  if(te - ts < 0.005f)
    return;
  const double kx = k.x;

  if(hasMovingPivotX())
  {
    const Matrix4f a(Vector4f(1.f, 0.f, 1.f, 0.f), Vector4f(te, 1.f, ts, 1.f),
                     Vector4f(f(ch(kx, te)), f(kx * sh(kx, te)), f(ch(kx, ts)), f(kx * sh(kx, ts))),
                     Vector4f(f(sh(kx, te) / kx), f(ch(kx, te)), f(sh(kx, ts) / kx), f(ch(kx, ts))));
    const Vector4f b(f(next.s.translation.x + next.startPosition.x), f(next.startVelocity.x), ps, vs);
    Vector4f x;
    if(!a.solve(b, x))
    {
      WALKING_ENGINE_ASSERT(false);
      return;
    }
    r.x = x[0];
    rv.x = x[1];
    x0.x = x[2];
    xv0.x = x[3];
    return;
  }

  const QuenmarWalkingEngineParameters& p = *parameters;
  const double nk = next.k.x;
  if(e != 0.f && planner->activeBalanceStepSize().x != 0. && kickType == 0)
  {
    // The next step starts with its start offset from the pivot shifted by
    // -b*e/2: a faster or slower step.
    WALKING_ENGINE_ASSERT(next.x0.x == 0.f);
    const double b = planner->isInstable() ? p.balanceStepSizeWhenInstable.x : planner->activeBalanceStepSize().x;
    const double shNext = sh(nk, next.tb);
    const float q = f(next.xv0.x * shNext / (-0.5 * nk));
    next.xv0.x = f(b * e + q) * -0.5 * nk / shNext;
    next.startPosition.x = shNext * next.xv0.x / nk + next.r.x;
    next.startVelocity.x = ch(nk, next.tb) * next.xv0.x;
  }

  WALKING_ENGINE_ASSERT(next.x0.x == 0.f);

  const Matrix3f a(Vector3f(0.f, 1.f, 0.f), Vector3f(f(kx * sh(kx, te)), f(ch(kx, ts)), f(kx * sh(kx, ts))),
                   Vector3f(f(ch(kx, te)), f(sh(kx, ts) / kx), f(ch(kx, ts))));
  const Vector3f b(f(next.startVelocity.x), ps, vs);
  Vector3f x;
  if(!a.solve(b, x))
  {
    WALKING_ENGINE_ASSERT(false);
    return;
  }
  r.x = x[0];
  x0.x = x[1];
  xv0.x = x[2];
  rv.x = 0.;

  // Hand-over: the next step starts with x0 = 0 and this step's end velocity;
  // its frame lies so that the positions meet.
  float u = 0.f;
  float ve = 0.f;
  float q = 0.f;
  const auto handOver = [&] {
    const float pe = f(positionAt(0, te));
    ve = f(velocityAt(0, te));
    u = f(ve / ch(nk, next.tb));
    q = f(u * sh(nk, next.tb) / nk + next.r.x);
    next.s.translation.x = pe - q;
  };
  handOver();

  // Pivot limit: with the pivot held at its bound, only the pendulum is re-solved.
  if(!refXRange.isInside(f(r.x)))
  {
    r.x = refXRange.limit(f(r.x));
    const Matrix2f pendulum(Vector2f(f(ch(kx, ts)), f(kx * sh(kx, ts))), Vector2f(f(sh(kx, ts) / kx), f(ch(kx, ts))));
    const Vector2f start(f(ps - r.x), vs);
    Vector2f solution;
    if(!pendulum.solve(start, solution))
    {
      WALKING_ENGINE_ASSERT(false);
      return;
    }
    x0.x = solution[0];
    xv0.x = solution[1];
    handOver();
    if(stepType == StepType::normalStep)
    {
      next.xv0.x = u;
      next.startVelocity.x = ve;
      next.startPosition.x = q;
    }
  }

  // Step-size limit: the next step's size is held at its bound and the pivot
  // is free again; unknowns r, x0, xv0 and the next step's xv0 (w).
  if(!nextStepSizeXRange.isInside(f(next.s.translation.x)))
  {
    next.s.translation.x = nextStepSizeXRange.limit(f(next.s.translation.x));
    const Matrix4f a4(Vector4f(1.f, 0.f, 0.f, 1.f),
                      Vector4f(f(ch(kx, ts)), f(kx * sh(kx, ts)), f(kx * sh(kx, te)), f(ch(kx, te))),
                      Vector4f(f(sh(kx, ts) / kx), f(ch(kx, ts)), f(ch(kx, te)), f(sh(kx, te) / kx)),
                      Vector4f(0.f, 0.f, f(-ch(nk, next.tb)), f(-sh(nk, next.tb) / nk)));
    const Vector4f b4(ps, vs, 0.f, f(next.s.translation.x + next.r.x));
    Vector4f x4;
    if(!a4.solve(b4, x4))
    {
      WALKING_ENGINE_ASSERT(false);
      return;
    }
    r.x = x4[0];
    x0.x = x4[1];
    xv0.x = x4[2];
    if(stepType == StepType::normalStep)
    {
      next.startVelocity.x = velocityAt(0, te);
      next.xv0.x = next.startVelocity.x / ch(nk, next.tb);
      next.startPosition.x = sh(nk, next.tb) * next.xv0.x / nk + next.r.x;
    }
  }

  // After its first solve a walking step may use the hard pivot range; the
  // observer's corrections no longer adapt the next step's start.
  if(stepType == StepType::normalStep)
  {
    refXRange.max = std::min(refX + p.walkRefXLimit.max, p.walkRefXLimit.max + p.walkRefXAtFullSpeedX);
    refXRange.min = refX + p.walkRefXLimit.min;
    stepType = StepType::solvedStep;
  }
}

float PendulumPlayer::fadeInShape(float x) const
{
  switch(parameters->walkFadeInShapeInt)
  {
    case 0:
      return static_cast<float>(0.5 - 0.5 * std::cos(pi * x));
    case 1:
      if(x > 1.f)
        x = 2.f - x;
      if(x < 0.5f)
        return 2.f * x * x;
      return x * (4.f - 2.f * x) - 1.f;
    default:
      WALKING_ENGINE_ASSERT(false);
      return 0.f;
  }
}

void PendulumPlayer::getStance(LegStance& stance, float* leftArmAngle, float* rightArmAngle,
                               StepSize* stepOffset) const
{
  const QuenmarWalkingEngineParameters& p = *parameters;
  const PendulumParameters& n = next;

  const float phase = (t - tb) / (te - tb);
  float m;
  if(phase < p.walkMovePhase.start)
    m = 0.f;
  else if(phase > p.walkMovePhase.start + p.walkMovePhase.duration)
    m = 1.f;
  else
    m = fadeInShape((phase - p.walkMovePhase.start) / p.walkMovePhase.duration);

  // The lift rises in the first half of its window and falls in the second.
  float l = 0.f;
  if(phase >= p.walkLiftPhase.start && phase <= p.walkLiftPhase.start + p.walkLiftPhase.duration)
    l = fadeInShape(2.f * (phase - p.walkLiftPhase.start) / p.walkLiftPhase.duration);

  // Centre of mass relative to the support leg's origin.
  const double time = t;
  Vector3<> com;
  com.x = r.x + rv.x * time + x0.x * std::cosh(k.x * time) + xv0.x * std::sinh(k.x * time) / k.x +
          p.standComPosition.x + n.antiLift.x * l;
  com.y = r.y + rv.y * time + x0.y * std::cosh(k.y * time) + xv0.y * std::sinh(k.y * time) / k.y + n.antiLift.y * l;
  com.z = p.standComPosition.z + n.antiLift.z * l;

  // h: how much of the previous step the swinging foot still has to make up.
  const float h = 1.f - m;
  const RotationMatrix supportRotation =
      RotationMatrix::fromRotationVector(Vector3<>(0., 0., static_cast<double>(h * s.rotation)));
  const RotationMatrix swingRotation = RotationMatrix::fromRotationVector(
      Vector3<>(n.liftRotation.x * l, n.liftRotation.y * l, m * n.s.rotation + l * n.liftRotation.z));
  const Vector3<> swingOffset(n.lift.x * l - (n.s.translation.x + s.translation.x) * h,
                              n.lift.y * l - (n.s.translation.y + s.translation.y) * h,
                              n.lift.z * l - (n.s.translation.z + s.translation.z) * h);
  const float armSwing = static_cast<float>((m * n.s.translation.x - h * s.translation.x) /
                                            p.speedMax.translation.x * p.walkArmRotation);
  const double footY = p.standComPosition.y;

  if(supportLeg == SupportLeg::left)
  {
    stance.leftComPosition = com;
    stance.leftFootPose = Pose3D(supportRotation, Vector3<>(0., footY, 0.));
    stance.rightComPosition = com - n.s.translation;
    stance.rightFootPose = Pose3D(swingRotation, swingOffset + Vector3<>(0., -footY, 0.));
    if(leftArmAngle)
      *leftArmAngle = armSwing;
    if(rightArmAngle)
      *rightArmAngle = -armSwing;
  }
  else
  {
    stance.rightComPosition = com;
    stance.rightFootPose = Pose3D(supportRotation, Vector3<>(0., -footY, 0.));
    stance.leftComPosition = com - n.s.translation;
    stance.leftFootPose = Pose3D(swingRotation, swingOffset + Vector3<>(0., footY, 0.));
    if(rightArmAngle)
      *rightArmAngle = armSwing;
    if(leftArmAngle)
      *leftArmAngle = -armSwing;
  }

  if(stepOffset)
  {
    stepOffset->translation = Vector3<>(m * n.s.translation.x - h * s.translation.x,
                                        m * n.s.translation.y - h * s.translation.y, 0.);
    stepOffset->rotation = m * n.s.rotation - h * s.rotation;
  }
}
