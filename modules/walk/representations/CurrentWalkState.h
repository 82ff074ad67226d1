#pragma once

#include "framework/Representation.h"
#include "modules/walk/representations/WalkRecords.h"

/** The fused walk state of this cycle. */
REPRESENTATION_WITH_BASE(CurrentWalkState, WalkStateRep,
  (Pose3D, torso, Pose3D()),       // roll/pitch of the torso; translation: torso origin from the CoM (m, upright axes)
  (double, torsoRotationY, 0.))    // rad, pitch offset set only through the debug interface
END_REPRESENTATION
