#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"

#include <cmath>

#include "math/Common.h"
#include "math/RotationMatrix.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "modules/motion/QuenmarWalkingEngine/WalkingEngineAssert.h"

float PendulumPlayer::fadeInShape(float x) const
{
  switch(engine->parameters.walkFadeInShapeInt)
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
  const QuenmarWalkingEngineParameters& p = engine->parameters;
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
