#include "tools/QuenmarIK/QuenmarIK.h"

#include <cassert>
#include <cmath>

#include "math/Common.h"
#include "math/Range.h"
#include "math/RotationMatrix.h"

namespace
{
// The angles are kept in single precision on purpose: every intermediate
// angle is rounded before it enters a rotation, so results are reproducible
// across callers that compare against stored values.
float toFloat(double value)
{
  return static_cast<float>(value);
}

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

// The hip yaw-pitch angle one leg needs to reach its target exactly; the
// target is in the leg's tilted hip frame, in which that joint turns about z.
float neededYaw(const Pose3D& target)
{
  const RotationMatrix& r = target.rotation;
  const Vector3<> h = -(r.invert() * target.translation); // hip seen from the ankle
  const float a1 = toFloat(std::atan2(h.y, h.z));
  const float a2 = toFloat(std::atan2(h.x, std::sqrt(h.y * h.y + h.z * h.z)));
  const RotationMatrix m = rotX(-a1) * rotY(a2);
  const Vector3<> u = r * m.c[1];
  return toFloat(std::atan2(-u.x, u.y));
}

struct LegSolution
{
  float b1;
  float b2;
  float alpha;
  float beta;
  Vector3<> footZ; // the foot's z axis seen from the line hip-ankle
  float length;    // hip-ankle distance
};

// The five joints below the shared hip joint, with that joint removed from
// the target.
LegSolution solveLeg(const Pose3D& target, float upper, float lower)
{
  static const Range<float> cosRange(-1.f, 1.f);
  const Vector3<>& t = target.translation;
  LegSolution s;
  s.b1 = toFloat(std::atan2(-t.y, -t.z));
  const double side = t.z < 0 ? 1. : t.z > 0 ? -1. : 0.;
  s.b2 = toFloat(std::atan2(-t.x, side * std::sqrt(t.y * t.y + t.z * t.z)));
  const RotationMatrix k = rotY(-s.b2) * rotX(s.b1);
  s.footZ = k * target.rotation.c[2];
  s.length = toFloat(t.abs());
  const float cosHip = cosRange.limit((upper * upper + s.length * s.length - lower * lower) / (2.f * upper * s.length));
  const float cosAnkle = cosRange.limit((s.length * s.length + lower * lower - upper * upper) / (2.f * lower * s.length));
  s.alpha = std::acos(cosHip);
  s.beta = std::acos(cosAnkle);
  return s;
}
} // namespace

int QuenmarIK::calcJointsForFootPoses(const Pose3D& left, const Pose3D& right, JointValues& joints,
                                      const LimbLengths& dimensions, float ratio)
{
  static const RotationMatrix rotLeft = rotX(-pi_4);
  static const RotationMatrix rotRight = rotX(pi_4);
  static const Range<float> ratioRange(0.f, 1.f);

  const float r = ratioRange.limit(ratio);
  const float halfWidth = dimensions.lengthBetweenLegs * 0.5f;
  const float upper = dimensions.upperLegLength;
  const float lower = dimensions.lowerLegLength;

  // Into the hip frames, tilted so that the shared joint turns about z.
  const Pose3D targetLeft = Pose3D(rotLeft, rotLeft * Vector3<>(0., -halfWidth, 0.)) * left;
  const Pose3D targetRight = Pose3D(rotRight, rotRight * Vector3<>(0., halfWidth, 0.)) * right;

  const float yawLeft = neededYaw(targetLeft);
  const float yawRight = neededYaw(targetRight);
  const float q = (1.f - r) * yawRight - r * yawLeft;

  const Pose3D legLeft = Pose3D(rotZ(q)) * targetLeft;
  const Pose3D legRight = Pose3D(rotZ(-q)) * targetRight;
  const LegSolution l = solveLeg(legLeft, upper, lower);
  const LegSolution rs = solveLeg(legRight, upper, lower);

  const float quarter = static_cast<float>(pi_4);
  joints[10].angle = q;
  joints[11].angle = l.b1 - quarter;
  joints[12].angle = l.b2 - l.alpha;
  joints[13].angle = l.alpha + l.beta;
  joints[14].angle = toFloat(std::atan2(l.footZ.x, l.footZ.z)) - l.beta;
  joints[15].angle = toFloat(std::asin(l.footZ.y));
  joints[16].angle = q;
  joints[17].angle = -rs.b1 - quarter;
  joints[18].angle = rs.b2 - rs.alpha;
  joints[19].angle = rs.alpha + rs.beta;
  joints[20].angle = toFloat(std::atan2(rs.footZ.x, rs.footZ.z)) - rs.beta;
  joints[21].angle = toFloat(std::asin(-rs.footZ.y));

  const float reach = upper + lower;
  return (l.length >= reach ? 1 : 0) + (rs.length >= reach ? 2 : 0);
}

namespace
{
// Maps a point in the shoulder frame into the frame of the upper arm at the
// elbow, for the two shoulder angles.
Pose3D elbowFrame(float q0, float q1, float upper)
{
  return Pose3D(rotX(pi_2 - q1) * rotY(q0 + pi_2), Vector3<>(0., -upper, 0.));
}
} // namespace

void QuenmarIK::calcJointsForElbowPos(const Vector3<>& elbow, const Vector3<>& hand, JointValues& joints,
                                      int firstJoint, const LimbLengths& dimensions)
{
  const float upper = dimensions.upperArmLength;
  const float lower = dimensions.lowerArmLength;

  const float q0 = toFloat(std::atan2(elbow.z, elbow.x));
  const float q1 = toFloat(std::atan2(elbow.y, std::sqrt(elbow.x * elbow.x + elbow.z * elbow.z)));
  joints[firstJoint].angle = q0;
  joints[firstJoint + 1].angle = q1;

  const float d = toFloat(hand.abs());
  float cosAngle = (lower * lower - d * d + upper * upper) / (2.f * upper * lower);
  if(cosAngle < -1.f)
    cosAngle = -1.f;
  else if(cosAngle > 1.f && cosAngle < 1.1f)
    cosAngle = 1.f; // rounding of a fully stretched arm
  assert(cosAngle < 1.1f);
  joints[firstJoint + 3].angle = toFloat(std::acos(cosAngle) - pi);

  const Vector3<> w = elbowFrame(q0, q1, upper) * hand;
  double q2 = -(std::atan2(w.z, w.x) + pi_2);
  while(q2 > pi)
    q2 -= pi2;
  while(q2 < -pi)
    q2 += pi2;
  joints[firstJoint + 2].angle = toFloat(q2);
}

bool QuenmarIK::calcElbowPosForHandPos(Vector3<>& hand, const Vector3<>& hint, Vector3<>& elbow,
                                       const LimbLengths& dimensions, float shoulderMinimum)
{
  const float upper = dimensions.upperArmLength;
  const float lower = dimensions.lowerArmLength;
  const double handLength = hand.abs();
  const Vector3<> n = handLength != 0. ? hand / handLength : hand;

  // The possible elbows lie on a circle around the shoulder-hand line. An
  // unreachable hand (or a hand at the shoulder) leaves the radius undefined
  // (not a number), so every score below is undefined and nothing is found.
  const float lengthDifference = upper * upper - lower * lower;
  const double offset = lengthDifference / (2. * handLength * handLength) + 0.5;
  const Vector3<> centre = hand * offset;
  const float radicand = toFloat(lower * lower - (centre - hand).squareAbs());
  const float radius = std::sqrt(radicand);

  const Vector3<> a = n.y == 0. && n.z == 0. ? Vector3<>(0., 1., 0.) : Vector3<>(1., 0., 0.);
  Vector3<> normal = n ^ a;
  const Vector3<> firstElbow = centre + normal.normalize() * static_cast<double>(radius);

  const double hintLength = hint.abs();
  const Vector3<> hintDirection = hintLength != 0. ? hint / hintLength : hint;

  auto elbowAt = [&](float angle) { return RotationMatrix::fromAxisAngle(n, angle) * firstElbow; };
  auto score = [&](const Vector3<>& candidate) {
    Vector3<> d = centre - candidate;
    const double length = d.abs();
    if(length != 0.)
      d /= length;
    return toFloat(d * hintDirection);
  };

  // Coarse-to-fine search over the circle: 3 candidates in the first pass,
  // 2 in each later one, halving the step every pass.
  float best = -2.f;
  Vector3<> bestElbow = firstElbow;
  float angle = 0.f;
  float step = toFloat(2. * pi / 3.);
  for(int pass = 0; pass < 8; ++pass)
  {
    float passBest = angle;
    const float below = angle - step;
    Vector3<> candidate = elbowAt(below);
    float s = score(candidate);
    if(s > best)
    {
      best = s;
      bestElbow = candidate;
      passBest = below;
    }
    if(pass == 0)
    {
      candidate = elbowAt(angle);
      s = score(candidate);
      if(s > best)
      {
        best = s;
        bestElbow = candidate;
        passBest = angle;
      }
    }
    const float above = angle + step;
    candidate = elbowAt(above);
    s = score(candidate);
    if(s > best)
    {
      best = s;
      bestElbow = candidate;
      angle = above;
    }
    else
      angle = passBest;
    step *= 0.5f;
  }
  if(best == -2.f)
    return false;

  // Only the lower limit of the shoulder's second joint is enforced: below it
  // the elbow is raised to the limit and the hand pulled along.
  JointValues scratch;
  calcJointsForElbowPos(bestElbow, hand, scratch, 0, dimensions);
  const float q0 = scratch[0].angle;
  const float q1 = scratch[1].angle;
  const float minimum = shoulderMinimum;
  if(minimum <= q1)
  {
    elbow = bestElbow;
    return true;
  }
  const Pose3D frame = elbowFrame(q0, minimum, upper);
  Vector3<> w = frame * hand;
  if(w.abs() != 0.)
    w.normalize(lower);
  const Pose3D back = frame.inverse();
  hand = back * w;
  elbow = back * Vector3<>();
  return true;
}
