/*
 * Keeps one process-wide record of walk inputs: reset() puts a standing robot into it, and the
 * module copies it into the framework's representations whenever they are updated. A value one
 * test sets stays until reset() runs again.
 */
#include "WalkModelTestInputs.h"

#include <memory>

#include "modules/motion/representations/MotionId.h"

namespace walkmodeltest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

void reset()
{
  Inputs& in = inputs();
  in = Inputs();
  in.frameInfo.timeMs = 10000;
  in.frameInfo.time = 10.;
  in.playerInfo.unum = 2;
  in.groundContactState.contact = true;
  in.motionSelection.target = MotionId::WALK;
  in.leftFoot = Pose3D(Vector3<>(0., 0.05, -0.21));
  in.rightFoot = Pose3D(Vector3<>(0., -0.05, -0.21));
  WalkState& state = in.currentWalkState.walkState();
  state.feet[0] = in.leftFoot;
  state.feet[1] = in.rightFoot;
}
} // namespace walkmodeltest

void WalkModelTestInputs::update(FKModel& r)
{
  const walkmodeltest::Inputs& in = walkmodeltest::inputs();
  // Allocated once; later updates reuse the array and overwrite the two foot entries.
  if(!r.bodyPartPoses)
    r.bodyPartPoses = std::make_unique<Pose3D[]>(walkmodeltest::bodyParts);
  r.bodyPartPoses[walkmodeltest::leftFootPart] = in.leftFoot;
  r.bodyPartPoses[walkmodeltest::rightFootPart] = in.rightFoot;
  r.centerOfMass = in.centerOfMass;
}

MAKE_MODULE(WalkModelTestInputs)
