#pragma once

#include <cstdint>

/**
 * Switches shared by the modules of all processes, a record of the program's
 * shared state (SharedState). Only the first two are used: SideModelProvider
 * writes `side` after every update, and the field-side users read it only
 * while `enabled` is non-zero (nothing in the program sets `enabled`).
 */
struct SharedFlags
{
  std::int32_t enabled = 0;
  std::int32_t side = 0;
  std::int32_t reserved1 = 0;
  std::int32_t reserved2 = 0;
};
