#pragma once

#include "framework/Representation.h"
#include "modules/teamcom/representations/TeamComData.h"

// The incoming chunks of channel 1 (formation data), channel id removed: views into TeamComDataIn
// owned by the demultiplexer.
TEAMCOM_DATA_REPRESENTATION(TC_FormationIn)
