#pragma once

// What the walk model's tests feed the model, the reachability table, the
// reference trajectory and the walk-state estimator (ModuleHarness::set):
// a robot standing at 10 s.

#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "support/ModuleHarness.h"

namespace walkmodeltest
{
/** Body-part entries of FKModel holding the feet (the parts moved by the last leg joints). */
constexpr int leftFootPart = 16, rightFootPart = 22;

/** The feet flat 5 cm either side at 0.21 m below the torso. */
Pose3D standingFoot(int foot);

// The standing robot's value of each representation: time 10 s, player 2,
// ground contact, the walk selected with zero speed, the feet where
// standingFoot() puts them and the centre of mass at the torso origin.
void standing(FrameInfo& frameInfo);
void standing(PlayerInfo& playerInfo);
void standing(GroundContactState& groundContactState);
void standing(MotionSelection& motionSelection);
void standing(FKModel& fkModel);
void standing(CurrentWalkState& currentWalkState);
/** Every other representation at its defaults. */
template <class R>
void standing(R&)
{}

/** Feeds each of Rs with the standing robot's value. */
template <class... Rs>
void feedStanding(testsupport::ModuleHarness& harness)
{
  (standing(harness.set<Rs>()), ...);
}
} // namespace walkmodeltest
