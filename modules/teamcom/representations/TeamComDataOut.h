#pragma once

#include "framework/Representation.h"
#include "modules/teamcom/representations/TeamComData.h"

// The chunks to send this cycle, each beginning with its channel id; owned by the multiplexer.
TEAMCOM_DATA_REPRESENTATION(TeamComDataOut)
