#pragma once

#include <cstddef>

namespace testsupport
{
/**
 * Number of calls of the global operator new in this program so far (all
 * threads). Using it links in a counting replacement of operator new/delete;
 * take the difference around the code that must not allocate.
 */
std::size_t allocationCount();
}
