#include "modules/tools/ExampleModule2.h"

#include <cstdio>

void ExampleModule2::update(ExampleRep2& exampleRep2)
{
  const double x = getExampleRep()->x;
  std::printf("ExampleRep.x = %lf\n", x);
  exampleRep2.value = static_cast<int>(x + 1.0); // cut towards zero
}

MAKE_MODULE(ExampleModule2)
