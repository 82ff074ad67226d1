#pragma once

#include "framework/Representation.h"
#include "modules/teamcom/representations/TeamComData.h"

// Belief sharing's outgoing chunks (channel 0, without channel id); owned by BeliefShare.
TEAMCOM_DATA_REPRESENTATION(TC_BeliefShareOut)
