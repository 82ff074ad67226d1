#pragma once

#include "framework/Representation.h"
#include "math/Vector3.h"
#include "modules/walk/representations/WalkRecords.h"

/** The particle filter's estimate of the walk state (feet in the level frame at the centre of mass). */
REPRESENTATION_WITH_BASE(WalkStatePercept, WalkStateRep,
  (Pose3D, torso, Pose3D()),        // estimated orientation; translation: torso origin from the CoM, m
  (double, actionDelayTime, 0.),    // s
  (double, actionDelay, 0.),        // cycles, mean over the particles
  (double, weightSum, 0.),
  (double, torsoAngleY, 0.),        // rad, measured pitch plus the filter's mean pitch difference
  (Vector3<>, offset, Vector3<>())) // never written
END_REPRESENTATION
