/*
 * Makes BehaviorOutput available as a separate representation, with no fields added.
 */
#pragma once

#include "framework/Representation.h"
#include "modules/behavior2/representations/BehaviorOutput.h"

REPRESENTATION_OF(FreekickOppOutput, BehaviorOutput)
END_REPRESENTATION
