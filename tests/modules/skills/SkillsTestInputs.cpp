#include "SkillsTestInputs.h"

#include "support/ModuleLists.h"

namespace skillstest
{
Inputs& inputs()
{
  static Inputs theInputs;
  return theInputs;
}

void reset()
{
  // Assigns into the existing object, so references obtained earlier from inputs() stay valid and
  // see the fresh values.
  inputs() = Inputs();
}

std::string processConfig(const std::vector<std::string>& lines)
{
  return testsupport::mainProcessConfig(lines);
}

void setBall(double x, double y)
{
  inputs().setBall(x, y);
}
} // namespace skillstest

MAKE_MODULE(SkillsTestInputs)
