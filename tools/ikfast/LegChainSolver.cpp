#include "tools/ikfast/LegChainSolver.h"

#include <cmath>

#include "math/Common.h"
#include "math/RotationMatrix.h"

namespace
{
RotationMatrix rotX(double angle)
{
  return RotationMatrix::fromRollPitchYaw(angle, 0., 0.);
}

RotationMatrix rotY(double angle)
{
  return RotationMatrix::fromRollPitchYaw(0., angle, 0.);
}

RotationMatrix rotZ(double angle)
{
  return RotationMatrix::fromRollPitchYaw(0., 0., angle);
}

// The yaw-pitch axis is Rx(tilt) * (0, 0, side): turning by q about it is
// Rx(tilt) Rz(side * q) Rx(-tilt).
double tilt(const LegChain& chain)
{
  return chain.left ? pi_4 : -pi_4;
}

double side(const LegChain& chain)
{
  return chain.left ? -1. : 1.;
}

// Into (-pi, pi].
double wrap(double angle)
{
  angle = std::remainder(angle, pi2);
  return angle <= -pi ? angle + pi2 : angle;
}

// How closely a solution must reproduce the pose: relative to the leg's length
// (so in any unit) and in rotation-matrix entries.
constexpr double positionTolerance = 1e-8;
constexpr double rotationTolerance = 1e-8;
constexpr double cosineSlack = 1e-9; // a pose at full stretch may come out a hair beyond it

bool reproduces(const LegChain& chain, const double* angles, const Vector3<>& position, const RotationMatrix& rotation)
{
  const Pose3D pose = legChainForward(chain, angles);
  const double scale = chain.thigh.abs() + chain.shank.abs() + chain.foot.abs();
  if((pose.translation - position).abs() > positionTolerance * scale)
    return false;
  for(int c = 0; c < 3; ++c)
    if((pose.rotation.c[c] - rotation.c[c]).abs() > rotationTolerance)
      return false;
  return true;
}

bool isDuplicate(const LegSolutions& solutions, const double* angles)
{
  for(int s = 0; s < solutions.count; ++s)
  {
    bool same = true;
    for(int i = 0; i < LegSolutions::numJoints && same; ++i)
      same = std::abs(wrap(solutions.values[s][i] - angles[i])) < 1e-9;
    if(same)
      return true;
  }
  return false;
}
} // namespace

Pose3D legChainForward(const LegChain& chain, const double* q)
{
  const RotationMatrix hip = rotX(tilt(chain)) * rotZ(side(chain) * q[0]) * rotX(-tilt(chain)) * rotX(q[1]) * rotY(-q[2]);
  const RotationMatrix knee = hip * rotY(-q[3]);
  const Vector3<> ankle = chain.hip + hip * chain.thigh + knee * chain.shank;
  const RotationMatrix foot = knee * rotY(-q[4]) * rotX(q[5]);
  return Pose3D(foot, ankle + foot * chain.foot);
}

bool solveLegChain(const LegChain& chain, const double* position, const double* rotation, LegSolutions& solutions)
{
  solutions.clear();
  const Vector3<> p(position[0], position[1], position[2]);
  const RotationMatrix r(Vector3<>(rotation[0], rotation[3], rotation[6]),
                         Vector3<>(rotation[1], rotation[4], rotation[7]),
                         Vector3<>(rotation[2], rotation[5], rotation[8]));
  const Vector3<> ankle = p - r * chain.foot;
  const Vector3<> w = r.invert() * (chain.hip - ankle); // the hip seen from the foot

  // Knee geometry: |shank + Ry(knee) thigh| = d, that is
  // |s|^2 + |t|^2 + 2 k cos(knee - phi) = d^2.
  const Vector3<>& s = chain.shank;
  const Vector3<>& t = chain.thigh;
  const double a = s.x * t.x + s.z * t.z;
  const double b = s.x * t.z - s.z * t.x;
  const double k = std::sqrt(a * a + b * b);
  const double phi = std::atan2(b, a);

  // The ankle pitch axis, the knee and the hip pitch axis keep the hip in the
  // plane of the lower leg, so the ankle roll must turn it there: two ways.
  const double roll0 = std::atan2(w.y, w.z);
  const double rolls[2] = {wrap(roll0), wrap(roll0 + pi)};
  for(double roll : rolls)
  {
    Vector3<> d = -(rotX(roll) * w); // ankle to hip in the lower leg's frame, seen backwards
    d.y = 0.;
    double c = (d.squareAbs() - s.squareAbs() - t.squareAbs()) / (2. * k);
    if(c > 1. + cosineSlack || c < -1. - cosineSlack || k == 0.)
      continue;
    c = c > 1. ? 1. : c < -1. ? -1. : c;
    const double bend = std::acos(c);
    const double knees[2] = {wrap(phi + bend), wrap(phi - bend)};
    for(double knee : knees)
    {
      const Vector3<> m = s + rotY(knee) * t;
      const double anklePitch = wrap(std::atan2(d.x, d.z) - std::atan2(m.x, m.z));

      // What is left for the hip: Rz(side * yaw) Rx(roll - tilt) Ry(-pitch).
      const RotationMatrix hip = rotX(-tilt(chain)) * r * rotX(-roll) * rotY(knee + anklePitch);
      const double sinBeta = hip.c[1].z < -1. ? -1. : hip.c[1].z > 1. ? 1. : hip.c[1].z;
      const double beta0 = std::asin(sinBeta);
      const double betas[2] = {beta0, wrap(pi - beta0)};
      for(double beta : betas)
      {
        const double cb = std::cos(beta);
        double alpha;
        double gamma;
        if(std::abs(cb) > 1e-12)
        {
          gamma = std::atan2(-hip.c[0].z / cb, hip.c[2].z / cb);
          alpha = std::atan2(-hip.c[1].x / cb, hip.c[1].y / cb);
        }
        else
        {
          // Yaw-pitch and hip pitch turn about the same line; give it all to the pitch.
          alpha = 0.;
          gamma = std::atan2(hip.c[2].x, hip.c[0].x);
        }
        const double angles[LegSolutions::numJoints] = {wrap(side(chain) * alpha), wrap(beta + tilt(chain)), wrap(-gamma),
                                                        knee, anklePitch, roll};
        if(reproduces(chain, angles, p, r) && !isDuplicate(solutions, angles))
          solutions.add(angles);
      }
    }
  }
  return solutions.count > 0;
}
