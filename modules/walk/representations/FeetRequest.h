#pragma once

#include "framework/Representation.h"
#include "math/Pose3D.h"
#include "math/Vector2.h"
#include "math/Vector3.h"

using FeetFlags = bool[2];
using FeetPoses = Pose3D[2];
using FeetNumbers = double[2];
using FeetForces = Vector3<>[2];
using FeetTorques = Vector2<>[2];

/** One command per foot: a swing foot follows a pose, a supporting foot gets force and torque. */
REPRESENTATION(FeetRequest,
  (FeetFlags, poseControl),   // the foot follows `feet`
  (FeetPoses, feet),              // requested poses, torso frame
  (FeetNumbers, poseBlend),   // share of the remaining distance covered per cycle
  (FeetForces, force),            // N, supporting feet
  (FeetTorques, torque),          // follows the CoP target's deviation in x and y
  (double, swingYaw, 0.),         // rad, yaw of the swing foot in the next cycle
  (FeetFlags, contact))       // the foot supports the body
END_REPRESENTATION
