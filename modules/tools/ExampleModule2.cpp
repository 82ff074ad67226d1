/*
 * Derives an integer from ExampleRep: x = 2.5 gives 3, and x = -1.5 gives 0.
 */
#include "modules/tools/ExampleModule2.h"

#include "framework/Logging.h"

#include <cstdio>

void ExampleModule2::update(ExampleRep2& exampleRep2)
{
  const double x = getExampleRep()->x;
  logging::info("ExampleRep.x = %lf\n", x);
  exampleRep2.value = static_cast<int>(x + 1.0); // cut towards zero
}

MAKE_MODULE(ExampleModule2)
