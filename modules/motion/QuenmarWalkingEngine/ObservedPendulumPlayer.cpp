/*
 * Starts a walk and then steers its active step by measured centre-of-mass errors. Starting lays
 * out the first step, has the planner fill the following one and solves the first so that it ends
 * where the second begins. Each correction then widens the covariance, derives a gain from it,
 * adds the weighted error to the planned state and solves the rest of the step again from there.
 * Only the covariance is kept as filter state; the estimate itself lives on in the re-solved
 * pendulum.
 */
#include "modules/motion/QuenmarWalkingEngine/ObservedPendulumPlayer.h"

#include <cstdlib>

#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"

void ObservedPendulumPlayer::init(StepType type, float startTime, SupportLeg leg, const Vector2<>& r,
                                  const Vector2<>& x0, const Vector2<>& k)
{
  init(type, startTime, leg, r, x0, k, Vector2<>(r.x, 0.));
}

void ObservedPendulumPlayer::init(StepType type, float startTime, SupportLeg leg, const Vector2<>& r,
                                  const Vector2<>& x0, const Vector2<>& k, const Vector2<>& start)
{
  const QuenmarWalkingEngineParameters& p = *parameters;
  supportLeg = leg;
  this->k = k;
  stepType = type;
  active = true;
  launching = true;
  te = p.te;
  tb = -te;
  // Step time begins at tb = -te, so te = 0.25 and startTime = -0.1 give t = -0.35, which is 0.1 s
  // before the step begins.
  t = startTime - te;
  this->x0 = x0;
  xv0 = Vector2<>();
  this->r = r;
  rv = Vector2<>();
  s = StepSize();
  lift = Vector3<>();
  antiLift = Vector3<>();
  refX = static_cast<float>(r.x);
  nextStepSizeXRange = nextStepSizeXLimits(p);
  // The soft limits are offsets around the planned pivot: r.x = 10 with limits -3 and 3 allows 7
  // to 13.
  refXRange = Range<float>(p.walkRefXSoftLimit.min + static_cast<float>(r.x), p.walkRefXSoftLimit.max + static_cast<float>(r.x));

  // Position and velocity of one axis fully correlated, the axes independent.
  const Vector<4, float>& d = p.observerProcessDeviation;
  covariance = Matrix<4, 4, float>(Vector<4, float>(d[0] * d[0], 0.f, d[0] * d[2], 0.f),
                                   Vector<4, float>(0.f, d[1] * d[1], 0.f, d[1] * d[3]),
                                   Vector<4, float>(d[0] * d[2], 0.f, d[2] * d[2], 0.f),
                                   Vector<4, float>(0.f, d[1] * d[3], 0.f, d[3] * d[3]));

  // Must come before the solves below, which aim at the start state held in next.
  planner->generateNextStepSize(leg == SupportLeg::left ? SupportLeg::right : SupportLeg::left, type, kickType, next);

  // A first pivot on the line between the feet cannot shift the weight.
  WALKING_ENGINE_ASSERT(r.y != 0.);

  computeSwapTimes(tb, static_cast<float>(start.y), 0.f, 0.f);
  computeNextStep(tb, static_cast<float>(start.x), 0.f, 0.f);
}

void ObservedPendulumPlayer::applyObservation(const Vector3<>& errorLeft, const Vector3<>& errorRight, float dt)
{
  const Vector2<> e = usedError(errorLeft, errorRight);
  if(!modelReady)
    buildModel(dt);
  predict();
  const Matrix<4, 2, float> gain = update();

  // The planned state now, corrected by the weighted error.
  const Vector2<> planned(positionAt(0, t), positionAt(1, t));
  const Vector2<> plannedVelocity(velocityAt(0, t), velocityAt(1, t));
  const Vector<2, float> error(static_cast<float>(e.x), static_cast<float>(e.y));
  // Rows 2 and 3 of the gain turn the position error into a velocity correction, although no
  // velocity is measured.
  const Vector<4, float> correction = gain * error;
  const Vector2<> corrected(planned.x + correction[0], planned.y + correction[1]);
  const Vector2<> correctedVelocity(plannedVelocity.x + correction[2], plannedVelocity.y + correction[3]);

  observation.usedError = e;
  observation.planned = planned;
  observation.corrected = corrected;

  // Sideways goes first because it can change next.tb, which the forward solve reads. In the
  // step's last 5 ms both return without solving, though the covariance has already been updated.
  computeSwapTimes(t, static_cast<float>(corrected.y), static_cast<float>(correctedVelocity.y), static_cast<float>(e.y));
  computeNextStep(t, static_cast<float>(corrected.x), static_cast<float>(correctedVelocity.x), static_cast<float>(e.x));
}

Vector2<> ObservedPendulumPlayer::usedError(const Vector3<>& errorLeft, const Vector3<>& errorRight) const
{
  switch(parameters->observerErrorModeInt)
  {
    case 0: // of the support foot
    {
      const Vector3<>& error = supportLeg == SupportLeg::left ? errorLeft : errorRight;
      return Vector2<>(error.x, error.y);
    }
    case 1: // of the swinging foot
    {
      const Vector3<>& error = supportLeg == SupportLeg::left ? errorRight : errorLeft;
      return Vector2<>(error.x, error.y);
    }
    default:
      return Vector2<>((errorLeft.x + errorRight.x) * 0.5, (errorLeft.y + errorRight.y) * 0.5);
  }
}

void ObservedPendulumPlayer::buildModel(float dt)
{
  a = Matrix<4, 4, float>::identity();
  // Indices are column, then row: x gains dt times the x velocity.
  a.c[2][0] = dt;
  a.c[3][1] = dt;
  h = Matrix<2, 4, float>();
  h.c[0][0] = 1.f;
  h.c[1][1] = 1.f;
  modelReady = true;
}

void ObservedPendulumPlayer::predict()
{
  Matrix<4, 4, float>& P = covariance;
  P = a * P * a.transpose();
  const Vector<4, float>& d = parameters->observerProcessDeviation;
  // Keeps the gain from fading as corrections shrink the covariance. With correlated deviations 2
  // and 10 and dt = 0.01, the position variance goes from 4 to 2.1 * 2.1 = 4.41, and the noise
  // makes it 8.41.
  for(int i = 0; i < 4; ++i)
    P.c[i][i] += d[i] * d[i];
}

Vector<2, float> ObservedPendulumPlayer::measurementDeviation() const
{
  // Larger while unstable, blended towards its value at full speed for
  // forward steps (whose size is a share of half the pair's speed limit).
  const QuenmarWalkingEngineParameters& p = *parameters;
  if(planner->isInstable())
    return p.observerMeasurementDeviationWhenInstable;
  Vector<2, float> m = p.observerMeasurementDeviation;
  if(next.s.translation.x > 0.)
  {
    // The cast drops fractions of a millimetre: a 30.7 mm step with a speed limit of 120 gives 30
    // / 60 = 0.5, halfway between the two deviations.
    const float fraction = static_cast<float>(std::abs(static_cast<int>(next.s.translation.x)) /
                                              (0.5 * p.speedMax.translation.x));
    const Vector<2, float>& full = p.observerMeasurementDeviationAtFullSpeedX;
    for(int i = 0; i < 2; ++i)
      m[i] += (full[i] - m[i]) * fraction;
  }
  return m;
}

Matrix<4, 2, float> ObservedPendulumPlayer::update()
{
  Matrix<4, 4, float>& P = covariance;
  const Vector<2, float> m = measurementDeviation();
  Matrix<2, 2, float> innovation = h * P * h.transpose();
  innovation.c[0][0] += m[0] * m[0];
  innovation.c[1][1] += m[1] * m[1];
  // A position variance of 8.41 and a measurement deviation of 2.9 give a position gain of 0.5:
  // half the error is believed.
  const Matrix<4, 2, float> gain = P * h.transpose() * innovation.invert();
  // Shrinks the member itself, from 8.41 to about 4.2 in that case, and the next prediction starts
  // from it.
  P = P - gain * (h * P);
  return gain;
}
