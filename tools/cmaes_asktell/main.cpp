// cmaes_asktell --lambda L --start x1 .. xd --steps s1 .. sd
// The project's CMA-ES behind a line protocol on standard input and output
// (see tools/paramopt/AskTell.h), for drivers that measure candidates in
// other programs, such as the real-server kick tuning (tests/realserver/kickopt.py).
#include <iostream>
#include <string>
#include <vector>

#include "tools/paramopt/AskTell.h"

int main(int argc, char** argv)
{
  asktell::Options options;
  std::string error;
  if(!asktell::parseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
  {
    std::cerr << "cmaes_asktell: " << error << "\nusage: cmaes_asktell --lambda L --start x1 .. xd --steps s1 .. sd\n";
    return 2;
  }
  return asktell::serve(options, std::cin, std::cout);
}
