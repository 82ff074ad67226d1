/*
 * Without a sighting or a body model the old position stays at zero confidence; otherwise the
 * polar reading becomes a head-frame point, carried through the torso to the ground.
 */
#include "modules/simulation/PolarBallPerceptConverter.h"

#include <cmath>

namespace
{
  double toRadians(float degrees)
  {
    return static_cast<double>(degrees) * 3.141592653589793 / 180.;
  }
}

void PolarBallPerceptConverter::update(BallPercept& ballPercept)
{
  const BallPerceptPolar& polar = *getBallPerceptPolar();
  ballPercept.updated = polar.seen;
  if(!polar.seen)
  {
    ballPercept.confidence = 0.; // pos keeps the last sighting
    return;
  }
  const FKModel& fk = *getFKModel();
  if(!fk.bodyPartPoses) // a copy from a process whose model was never set up
  {
    // updated is already true here, so only the confidence marks pos as stale.
    ballPercept.confidence = 0.;
    return;
  }
  ballPercept.confidence = 1.;

  const double h = toRadians(polar.horizontalAngle);
  const double v = toRadians(polar.verticalAngle);
  const double d = polar.distance;
  // With d = 2, h = 0 and v = 30 degrees: (1.73, 0, 1).
  const Vector3<> inHead(d * std::cos(v) * std::cos(h), d * std::cos(v) * std::sin(h), d * std::sin(v));

  const Pose3D& torsoOverGround = *getTorsoPose();
  // Order matters: the right-hand pose applies first, head to torso.
  const Pose3D headOverGround = torsoOverGround * fk.bodyPartPoses[headPart];
  ballPercept.pos = headOverGround * inHead;
}

MAKE_MODULE(PolarBallPerceptConverter)
