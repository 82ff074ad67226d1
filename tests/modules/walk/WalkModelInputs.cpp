/*
 * Builds a robot standing on both feet at 10 s, with one standing() overload for each
 * representation that needs more than its defaults. standingFoot() supplies both the kinematics
 * and the walk state, so the two agree on where the feet are.
 */
#include "WalkModelInputs.h"

#include "modules/motion/representations/MotionId.h"

namespace walkmodeltest
{
Pose3D standingFoot(int foot)
{
  return Pose3D(Vector3<>(0., foot == 0 ? 0.05 : -0.05, -0.21));
}

void standing(FrameInfo& frameInfo)
{
  // Both fields must name the same instant: 10000 ms is 10 s.
  frameInfo.timeMs = 10000;
  frameInfo.time = 10.;
}

void standing(PlayerInfo& playerInfo)
{
  playerInfo.unum = 2;
}

void standing(GroundContactState& groundContactState)
{
  groundContactState.contact = true;
}

void standing(MotionSelection& motionSelection)
{
  motionSelection.target = MotionId::WALK;
}

void standing(FKModel& fkModel)
{
  fkModel.setup(nullptr, RobotModel::numBodyParts, false);
  fkModel.bodyPartPoses[leftFootPart] = standingFoot(0);
  fkModel.bodyPartPoses[rightFootPart] = standingFoot(1);
}

void standing(CurrentWalkState& currentWalkState)
{
  WalkState& state = currentWalkState.walkState();
  state.feet[0] = standingFoot(0);
  state.feet[1] = standingFoot(1);
}
} // namespace walkmodeltest
