#pragma once

#include "framework/Representation.h"
#include "modules/teamcom/representations/TeamComData.h"

// The chunks of every team message accepted this cycle, each still beginning with its channel id;
// owned by the receiving transport.
TEAMCOM_DATA_REPRESENTATION(TeamComDataIn)
