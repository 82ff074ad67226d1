#include "modules/walk/WalkPrediction.h"

#include <algorithm>
#include <cmath>

#include "framework/Logging.h"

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

namespace
{
  constexpr int leftSupport = 0;
  constexpr int rightSupport = 1;
  constexpr int doubleSupport = 2;

  // Where the pendulum stands: between the feet in double support, else on
  // the support foot with its lateral offset from the nominal foot position
  // (lateralReference, m) scaled.
  Vector3<> pendulumPivot(const WalkAction& action, const WalkState& state, const WalkModelParameters& p, int u,
                          double& lateralReference)
  {
    using P = WalkModelParameters;
    lateralReference = 0.;
    if(u == doubleSupport)
    {
      const Vector3<>& l = state.feet[0].translation;
      const Vector3<>& r = state.feet[1].translation;
      return Vector3<>((l.x + r.x) * 0.5 + action.copOffset.x, (l.y + r.y) * 0.5 + action.copOffset.y,
                       (l.z + r.z) * 0.5);
    }
    const Vector3<>& f = state.feet[u].translation;
    const double s = u == leftSupport ? nominalFootY : -nominalFootY;
    lateralReference = s;
    return Vector3<>(f.x + action.copOffset.x, (f.y + action.copOffset.y - s) * p[P::lateralScale] + s, f.z);
  }

  // The centre of mass relative to the pivot after T seconds of the pendulum.
  struct PendulumEnd
  {
    double x = 0.;  // m
    double vx = 0.; // m/s
    double y = 0.;  // m
    double vy = 0.; // m/s
    // The start as propagated, kept for the messages about non-numbers.
    double X0 = 0.;      // x start bent by the exponent
    double VX = 0.;      // x velocity (with its single-support offset) bent by the exponent
    double y0 = 0.;      // m
    double vyStart = 0.; // m/s, with its single-support offset
    double wx = 0.;      // 1/s
    double wy = 0.;      // 1/s
  };

  PendulumEnd swingPendulum(const WalkState& state, const WalkModelParameters& p, const Vector3<>& pivot, bool single,
                            double T)
  {
    using P = WalkModelParameters;
    const double x0 = p[P::comOffsetX] - p[P::pivotScaleX] * pivot.x - zeroTerm(p[P::divisorX]);
    const double y0 = p[P::comOffsetY] - pivot.y - zeroTerm(p[P::divisorY]);
    const double vx = state.comVelocity.x + (single ? p[P::velocityOffsetX] : 0.);
    const double vy = state.comVelocity.y + (single ? p[P::velocityOffsetY] : 0.);
    const double wx = frequency(p[P::heightCorrectionX]);
    const double wy = frequency(p[P::heightCorrectionY]);

    PendulumEnd end;
    const double e = p[P::exponentX];
    const double X0 = pw(x0, e), VX = pw(vx, e);
    const double chx = std::cosh(wx * T), shx = std::sinh(wx * T);
    end.x = pw(X0 * chx + VX / wx * shx, 1. / e);
    end.vx = pw(X0 * wx * shx + VX * chx, 1. / e);
    if(std::isnan(X0) || std::isnan(end.x) || std::isnan(VX) || std::isnan(end.vx))
      logging::info("model opt %lf  %lf  %lf  %lf \n", X0, end.x, VX, end.vx);
    const double chy = std::cosh(wy * T), shy = std::sinh(wy * T);
    end.y = y0 * chy + vy / wy * shy;
    end.vy = y0 * wy * shy + vy * chy;
    if(single)
    {
      end.vx -= p[P::velocityOffsetX];
      end.vy -= p[P::velocityOffsetY];
    }
    end.X0 = X0;
    end.VX = VX;
    end.y0 = y0;
    end.vyStart = vy;
    end.wx = wx;
    end.wy = wy;
    return end;
  }

  // The pivot before and after, seen from the torso; the support moves by the difference.
  Vector3<> supportShift(const WalkModelParameters& p, const Vector3<>& pivot, const PendulumEnd& end, bool single,
                         double lateralReference)
  {
    using P = WalkModelParameters;
    const double s = lateralReference;
    const double scale = p[P::pivotScaleX];
    Vector3<> a0(scale * pivot.x, pivot.y, pivot.z);
    Vector3<> b0((p[P::comOffsetX] - end.x - zeroTerm(p[P::divisorX])) / scale,
                 p[P::comOffsetY] - end.y - zeroTerm(p[P::divisorY]), pivot.z);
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
    return d;
  }

  void placeSwingFoot(WalkState& r, const WalkAction& action, int u, double dtUsed)
  {
    const int swing = 1 - u;
    r.feet[swing].translation = Vector3<>(action.swingTarget.x, action.swingTarget.y, r.feet[u].translation.z);
    if(std::fabs(action.rotationRate) < maxTurnRate)
      turnSingleSupport(r, u, action.rotationRate * dtUsed);
  }
}

WalkState predictWalkState(const WalkAction& action, const WalkState& state, const WalkModelParameters& p,
                           double dt)
{
  using P = WalkModelParameters;
  const int u = action.supportLeg;
  if(u < leftSupport || u > doubleSupport || dt < 0.)
    return state;
  const bool single = u != doubleSupport;
  const double dtUsed = std::min(dt, maxPropagation);
  const double T = dtUsed * p[P::timeScale];

  double s = 0.;
  const Vector3<> pivot = pendulumPivot(action, state, p, u, s);
  const PendulumEnd end = swingPendulum(state, p, pivot, single, T);
  const Vector3<> d = supportShift(p, pivot, end, single, s);

  WalkState r = state;
  r.supportLeg = u;
  r.comVelocity = Vector2<>(end.vx, end.vy);
  r.time = state.time + T / p[P::timeScale];
  if(u == leftSupport || u == doubleSupport)
    r.feet[0].translation += d;
  if(u == rightSupport || u == doubleSupport)
    r.feet[1].translation += d;
  if(std::isnan(r.comVelocity.x))
    logging::info("nan in model  %lf %lf %lf %lf  %lf %lf %lf\n", end.X0, end.y0, end.VX, end.vyStart, end.wx, end.wy,
                  dtUsed);

  if(single)
    placeSwingFoot(r, action, u, dtUsed);

  const double m = (state.odometry.rotation + r.odometry.rotation) * 0.5;
  r.odometry.translation -= Vector2<>(d.x * std::cos(m) - d.y * std::sin(m), d.x * std::sin(m) + d.y * std::cos(m));
  return r;
}
