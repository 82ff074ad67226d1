#pragma once

#include "framework/Representation.h"

namespace net
{
class CommUnit;
}

/**
 * The live connection to the simulation server and what was announced on it.
 * Modules that run after the server connection in the same process send on
 * `connection`; only the server connection creates, closes or destroys it.
 */
REPRESENTATION(SimsparkInfo,
  (net::CommUnit*, connection, nullptr),
  (int, messageCounter, 0),
  (int, robotType, 0))
END_REPRESENTATION
