#pragma once

#include "modules/walk/representations/WalkRecords.h"

/**
 * One-step prediction of the walk with the linear inverted pendulum: the state
 * reached after `action` has run for dt seconds from `state`. A support mode
 * outside 0..2 or a negative dt returns the state unchanged. A non-number in
 * the forward propagation or the resulting forward velocity is reported on
 * standard output and carried on in the result: the walk model tuner rates
 * such a candidate by its (non-number) error, and a running player keeps
 * running. Pure apart from those messages; allocates nothing.
 */
WalkState predictWalkState(const WalkAction& action, const WalkState& state,
                           const WalkModelParameters& parameters, double dt);
