#pragma once

#include "modules/walk/representations/WalkRecords.h"

/**
 * One-step prediction of the walk with the linear inverted pendulum: the state
 * reached after `action` has run for dt seconds from `state`. A support mode
 * outside 0..2 or a negative dt returns the state unchanged. Never ends the
 * program: a result that is not finite (clock, velocity or a foot position)
 * is flagged through `finite` when given, so callers decide what it means.
 * Pure; allocates nothing.
 */
WalkState predictWalkState(const WalkAction& action, const WalkState& state,
                           const WalkModelParameters& parameters, double dt, bool* finite = nullptr);

/** Whether every number a prediction produces is finite. */
bool isFiniteWalkState(const WalkState& state);
