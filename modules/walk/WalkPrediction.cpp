#include "modules/walk/WalkPrediction.h"

#include <algorithm>
#include <cmath>

namespace
{
  constexpr double gravity = 9.81;          // m/s^2
  constexpr double pendulumHeight = 0.22;   // m, nominal height of the centre of mass
  constexpr double minPendulumHeight = 0.1; // m
  constexpr double nominalFootY = 0.05;     // m, lateral foot distance from the centre
  constexpr double maxPropagation = 100.;   // s
  constexpr double maxTurnRate = 10.;       // rad/s; faster rates are not applied

  double sgn(double v) { return v < 0. ? -1. : 1.; }
  double pw(double v, double e) { return sgn(v) * std::pow(std::fabs(v), e); }
  // A divisor parameter only turns this zero into a non-number when it is 0.
  double zeroTerm(double divisor) { return 0. / divisor; }

  double frequency(double heightCorrection)
  {
    const double h = pendulumHeight + heightCorrection;
    return std::sqrt(gravity / (h > minPendulumHeight ? h : minPendulumHeight));
  }

  bool finiteVector(const Vector3<>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

  void turnSingleSupport(WalkState& r, int support, double angle)
  {
    const int swing = 1 - support;
    const RotationMatrix turn = RotationMatrix::fromRollPitchYaw(0., 0., angle);
    const RotationMatrix back = RotationMatrix::fromRollPitchYaw(0., 0., -angle);
    r.feet[swing].rotation = turn * r.feet[swing].rotation;
    r.feet[support].rotation = back * r.feet[support].rotation;
    r.feet[support].translation = back * r.feet[support].translation;
    const double c = std::cos(angle), s = std::sin(angle);
    const Vector2<> v = r.comVelocity;
    r.comVelocity = Vector2<>(v.x * c + v.y * s, -v.x * s + v.y * c);
    r.odometry.rotation += angle;
  }
}

bool isFiniteWalkState(const WalkState& state)
{
  return std::isfinite(state.time) && std::isfinite(state.comVelocity.x) && std::isfinite(state.comVelocity.y) &&
         finiteVector(state.feet[0].translation) && finiteVector(state.feet[1].translation);
}

WalkState predictWalkState(const WalkAction& action, const WalkState& state, const WalkModelParameters& p,
                           double dt, bool* finite)
{
  using P = WalkModelParameters;
  const int u = action.supportLeg;
  if(u < 0 || u > 2 || dt < 0.)
  {
    if(finite)
      *finite = isFiniteWalkState(state);
    return state;
  }
  const bool single = u != 2;
  const double dtUsed = std::min(dt, maxPropagation);
  const double T = dtUsed * p[P::timeScale];

  // Pivot of the pendulum and the lateral reference of the support foot.
  Vector3<> pivot;
  double s = 0.;
  if(!single)
  {
    const Vector3<>& l = state.feet[0].translation;
    const Vector3<>& r = state.feet[1].translation;
    pivot = Vector3<>((l.x + r.x) * 0.5 + action.copOffset.x, (l.y + r.y) * 0.5 + action.copOffset.y, (l.z + r.z) * 0.5);
  }
  else
  {
    const Vector3<>& f = state.feet[u].translation;
    s = u == 0 ? nominalFootY : -nominalFootY;
    pivot = Vector3<>(f.x + action.copOffset.x, (f.y + action.copOffset.y - s) * p[P::lateralScale] + s, f.z);
  }

  const double x0 = p[P::comOffsetX] - p[P::pivotScaleX] * pivot.x - zeroTerm(p[P::divisorX]);
  const double y0 = p[P::comOffsetY] - pivot.y - zeroTerm(p[P::divisorY]);
  const double vx = state.comVelocity.x + (single ? p[P::velocityOffsetX] : 0.);
  const double vy = state.comVelocity.y + (single ? p[P::velocityOffsetY] : 0.);
  const double wx = frequency(p[P::heightCorrectionX]);
  const double wy = frequency(p[P::heightCorrectionY]);

  const double e = p[P::exponentX];
  const double X0 = pw(x0, e), VX = pw(vx, e);
  const double chx = std::cosh(wx * T), shx = std::sinh(wx * T);
  const double xn = pw(X0 * chx + VX / wx * shx, 1. / e);
  double vxn = pw(X0 * wx * shx + VX * chx, 1. / e);
  const double chy = std::cosh(wy * T), shy = std::sinh(wy * T);
  const double yn = y0 * chy + vy / wy * shy;
  double vyn = y0 * wy * shy + vy * chy;
  if(single)
  {
    vxn -= p[P::velocityOffsetX];
    vyn -= p[P::velocityOffsetY];
  }

  // The pivot before and after, seen from the torso; the support moves by the difference.
  const double scale = p[P::pivotScaleX];
  Vector3<> a0(scale * pivot.x, pivot.y, pivot.z);
  Vector3<> b0((p[P::comOffsetX] - xn - zeroTerm(p[P::divisorX])) / scale,
               p[P::comOffsetY] - yn - zeroTerm(p[P::divisorY]), pivot.z);
  if(scale != 0.)
  {
    a0 = a0 / scale;
    b0 = b0 / scale;
  }
  if(single)
  {
    a0.y = (a0.y - s) / p[P::lateralScale] + s;
    b0.y = (b0.y - s) / p[P::lateralScale] + s;
  }
  Vector3<> d = b0 - a0;
  d.z = 0.;

  WalkState r = state;
  r.supportLeg = u;
  r.comVelocity = Vector2<>(vxn, vyn);
  r.time = state.time + T / p[P::timeScale];
  if(u == 0 || u == 2)
    r.feet[0].translation += d;
  if(u == 1 || u == 2)
    r.feet[1].translation += d;

  if(single)
  {
    const int swing = 1 - u;
    r.feet[swing].translation = Vector3<>(action.swingTarget.x, action.swingTarget.y, r.feet[u].translation.z);
    if(std::fabs(action.rotationRate) < maxTurnRate)
      turnSingleSupport(r, u, action.rotationRate * dtUsed);
  }

  const double m = (state.odometry.rotation + r.odometry.rotation) * 0.5;
  r.odometry.translation -= Vector2<>(d.x * std::cos(m) - d.y * std::sin(m), d.x * std::sin(m) + d.y * std::cos(m));

  if(finite)
    *finite = std::isfinite(X0) && std::isfinite(VX) && isFiniteWalkState(r);
  return r;
}
