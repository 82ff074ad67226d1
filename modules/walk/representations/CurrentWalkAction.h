#pragma once

#include "framework/Representation.h"
#include "modules/walk/representations/WalkRecords.h"

/** The walk action being executed, as step planning chose it. */
REPRESENTATION(CurrentWalkAction,
  (bool, active, false),            // step planning controls the walk this cycle
  (double, timeActionRunning, 0.),  // s since the action began; exactly 0 in its first cycle
  (WalkAction, walkAction, WalkAction()),
  (WalkState, endState, WalkState()))  // predicted state at the action's end
END_REPRESENTATION
