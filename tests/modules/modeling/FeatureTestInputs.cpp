#include "FeatureTestInputs.h"

#include "ModelingTestInputs.h"

namespace featuretest
{
void fillField(FieldDimensions& field)
{
  modelingtest::fillSimulatorField(field);
  field.penaltyAreaWidth = 6.f;
  field.halfPenaltyAreaWidth = 3.f;
  field.penaltyAreaDepth = 1.8f;
  field.goalPostRadius = 0.02f;
}

std::string inputLines(std::initializer_list<const char*> names)
{
  std::string text;
  for(const char* name : names)
    text += std::string("FeatureTestInputs ") + name + "\n";
  return text;
}
} // namespace featuretest

void FeatureTestInputs::update(FieldDimensions& field)
{
  if(!field.loaded)
    featuretest::fillField(field);
}

MAKE_MODULE(FeatureTestInputs)
