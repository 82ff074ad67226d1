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

// s: the active step is not re-solved in its last 5 ms.
constexpr float minSolveTimeLeft = 0.005f;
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
  if(te - ts < minSolveTimeLeft)
    return;

  if(hasMovingPivotY())
  {
    solveMovingPivot(1, ts, ps, vs);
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

  if(!solveFixedPivot(1, ts, ps, vs))
    return;
  // The next frame lies where the centre of mass arrives at the next start.
  next.s.translation.y = f(positionAt(1, te)) - next.startPosition.y;
}

void PendulumPlayer::computeNextStep(float ts, float ps, float vs, float e)
{
  if(te - ts < minSolveTimeLeft)
    return;

  if(hasMovingPivotX())
  {
    solveMovingPivot(0, ts, ps, vs);
    return;
  }

  if(e != 0.f && planner->activeBalanceStepSize().x != 0. && kickType == 0)
    shiftNextStartX(e);

  WALKING_ENGINE_ASSERT(next.x0.x == 0.f);

  if(!solveFixedPivot(0, ts, ps, vs))
    return;
  handOverX();
  if(!refXRange.isInside(f(r.x)) && !holdPivotXAtLimit(ts, ps, vs))
    return;
  if(!nextStepSizeXRange.isInside(f(next.s.translation.x)) && !holdNextStepSizeXAtLimit(ts, ps, vs))
    return;

  // After its first solve a walking step may use the hard pivot range; the
  // observer's corrections no longer adapt the next step's start.
  if(stepType == StepType::normalStep)
  {
    const QuenmarWalkingEngineParameters& p = *parameters;
    refXRange.max = std::min(refX + p.walkRefXLimit.max, p.walkRefXLimit.max + p.walkRefXAtFullSpeedX);
    refXRange.min = refX + p.walkRefXLimit.min;
    stepType = StepType::solvedStep;
  }
}

void PendulumPlayer::solveMovingPivot(int axis, float ts, float ps, float vs)
{
  // Pivot and pendulum so that the step passes (ps, vs) at ts and ends in
  // the next step's start state: unknowns r, rv, x0, xv0. A failed solve
  // keeps the previous pendulum; the walk goes on.
  const double ka = k[axis];
  const Matrix4f a(Vector4f(1.f, 0.f, 1.f, 0.f), Vector4f(te, 1.f, ts, 1.f),
                   Vector4f(f(ch(ka, te)), f(ka * sh(ka, te)), f(ch(ka, ts)), f(ka * sh(ka, ts))),
                   Vector4f(f(sh(ka, te) / ka), f(ch(ka, te)), f(sh(ka, ts) / ka), f(ch(ka, ts))));
  const Vector4f b(f(next.s.translation[axis] + next.startPosition[axis]), f(next.startVelocity[axis]), ps, vs);
  Vector4f x;
  if(!a.solve(b, x))
  {
    WALKING_ENGINE_ASSERT(false);
    return;
  }
  r[axis] = x[0];
  rv[axis] = x[1];
  x0[axis] = x[2];
  xv0[axis] = x[3];
}

void PendulumPlayer::shiftNextStartX(float e)
{
  // The next step starts with its start offset from the pivot shifted by
  // -b*e/2: a faster or slower step.
  const QuenmarWalkingEngineParameters& p = *parameters;
  const double nk = next.k.x;
  WALKING_ENGINE_ASSERT(next.x0.x == 0.f);
  const double b = planner->isInstable() ? p.balanceStepSizeWhenInstable.x : planner->activeBalanceStepSize().x;
  const double shNext = sh(nk, next.tb);
  const float q = f(next.xv0.x * shNext / (-0.5 * nk));
  next.xv0.x = f(b * e + q) * -0.5 * nk / shNext;
  next.startPosition.x = shNext * next.xv0.x / nk + next.r.x;
  next.startVelocity.x = ch(nk, next.tb) * next.xv0.x;
}

bool PendulumPlayer::solveFixedPivot(int axis, float ts, float ps, float vs)
{
  // The pivot holds still: unknowns r, x0, xv0.
  const double ka = k[axis];
  const Matrix3f a(Vector3f(0.f, 1.f, 0.f), Vector3f(f(ka * sh(ka, te)), f(ch(ka, ts)), f(ka * sh(ka, ts))),
                   Vector3f(f(ch(ka, te)), f(sh(ka, ts) / ka), f(ch(ka, ts))));
  const Vector3f b(f(next.startVelocity[axis]), ps, vs);
  Vector3f x;
  if(!a.solve(b, x))
  {
    WALKING_ENGINE_ASSERT(false);
    return false;
  }
  r[axis] = x[0];
  x0[axis] = x[1];
  xv0[axis] = x[2];
  rv[axis] = 0.;
  return true;
}

PendulumPlayer::HandOver PendulumPlayer::handOverX()
{
  // The next step starts with x0 = 0 and this step's end velocity; its frame
  // lies so that the positions meet.
  const double nk = next.k.x;
  HandOver handOver;
  const float pe = f(positionAt(0, te));
  handOver.endVelocity = f(velocityAt(0, te));
  handOver.xv0 = f(handOver.endVelocity / ch(nk, next.tb));
  handOver.startPosition = f(handOver.xv0 * sh(nk, next.tb) / nk + next.r.x);
  next.s.translation.x = pe - handOver.startPosition;
  return handOver;
}

bool PendulumPlayer::holdPivotXAtLimit(float ts, float ps, float vs)
{
  // With the pivot held at its bound, only the pendulum is re-solved.
  const double kx = k.x;
  r.x = refXRange.limit(f(r.x));
  const Matrix2f pendulum(Vector2f(f(ch(kx, ts)), f(kx * sh(kx, ts))), Vector2f(f(sh(kx, ts) / kx), f(ch(kx, ts))));
  const Vector2f start(f(ps - r.x), vs);
  Vector2f solution;
  if(!pendulum.solve(start, solution))
  {
    WALKING_ENGINE_ASSERT(false);
    return false;
  }
  x0.x = solution[0];
  xv0.x = solution[1];
  const HandOver handOver = handOverX();
  if(stepType == StepType::normalStep)
  {
    next.xv0.x = handOver.xv0;
    next.startVelocity.x = handOver.endVelocity;
    next.startPosition.x = handOver.startPosition;
  }
  return true;
}

bool PendulumPlayer::holdNextStepSizeXAtLimit(float ts, float ps, float vs)
{
  // The next step's size is held at its bound and the pivot is free again;
  // unknowns r, x0, xv0 and the next step's xv0 (w).
  const double kx = k.x;
  const double nk = next.k.x;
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
    return false;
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
  return true;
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

float PendulumPlayer::trapezoidShape(float x, float ramp)
{
  if(x > 1.f)
    x = 2.f - x;
  x = std::min(std::max(x, 0.f), 1.f);
  const float peak = 1.f / (1.f - ramp);
  if(x < ramp)
    return 0.5f * peak * x * x / ramp;
  if(x <= 1.f - ramp)
    return peak * (x - 0.5f * ramp);
  const float rest = 1.f - x;
  return 1.f - 0.5f * peak * rest * rest / ramp;
}

namespace
{
bool isRamp(float ramp)
{
  return ramp > 0.f && ramp <= 0.5f;
}

// The curve, or towards the trapezoid by the share.
float blend(float curve, float x, float ramp, float share)
{
  if(!isRamp(ramp) || share <= 0.f)
    return curve;
  return curve + share * (PendulumPlayer::trapezoidShape(x, ramp) - curve);
}
} // namespace

void PendulumPlayer::phaseShares(float& m, float& l) const
{
  const QuenmarWalkingEngineParameters& p = *parameters;
  const float phase = (t - tb) / (te - tb);
  // Only forward steps take the trapezoids, fully from half the top speed on
  // (a full step): backward, sideways and turning steps keep the curve
  // their records were tuned with.
  const float forward =
      next.s.translation.x > 0. ? static_cast<float>(std::min(1., next.s.translation.x / (0.5 * p.speedMax.translation.x)))
                                : 0.f;
  if(phase < p.walkMovePhase.start)
    m = 0.f;
  else if(phase > p.walkMovePhase.start + p.walkMovePhase.duration)
    m = 1.f;
  else
  {
    const float x = (phase - p.walkMovePhase.start) / p.walkMovePhase.duration;
    m = blend(fadeInShape(x), x, p.walkMoveRamp, forward);
  }

  // The lift rises in the first half of its window and falls in the second.
  l = 0.f;
  if(phase >= p.walkLiftPhase.start && phase <= p.walkLiftPhase.start + p.walkLiftPhase.duration)
  {
    const float x = 2.f * (phase - p.walkLiftPhase.start) / p.walkLiftPhase.duration;
    l = blend(fadeInShape(x), x, p.walkLiftRamp, forward);
  }
}

Vector3<> PendulumPlayer::centreOfMassAt(float l) const
{
  // Relative to the support leg's origin, raised by the anti-lift.
  const QuenmarWalkingEngineParameters& p = *parameters;
  const PendulumParameters& n = next;
  const double time = t;
  Vector3<> com;
  com.x = r.x + rv.x * time + x0.x * std::cosh(k.x * time) + xv0.x * std::sinh(k.x * time) / k.x +
          p.standComPosition.x + n.antiLift.x * l;
  com.y = r.y + rv.y * time + x0.y * std::cosh(k.y * time) + xv0.y * std::sinh(k.y * time) / k.y + n.antiLift.y * l;
  com.z = p.standComPosition.z + n.antiLift.z * l;
  return com;
}

void PendulumPlayer::getStance(LegStance& stance, float* leftArmAngle, float* rightArmAngle,
                               StepSize* stepOffset) const
{
  const QuenmarWalkingEngineParameters& p = *parameters;
  const PendulumParameters& n = next;

  float m; // share of the swinging foot's move made
  float l; // share of its lift
  phaseShares(m, l);
  const Vector3<> com = centreOfMassAt(l);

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
