#pragma once

#include "modules/modeling/SelfLocator/SensorModel.h"
#include "modules/modeling/representations/LinePercept.h"

/** The seen centre of the centre circle against the field centre. */
class CenterCircleSensorModel : public SensorModel
{
public:
  CenterCircleSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                          const LinePercept& percept)
    : SensorModel(parameters, fieldDimensions, centerCircle), percept(percept)
  {}

  // The only landmark is the origin: nothing to build.
  void init() override {}
  void updateWeights(SampleSet& samples, const std::vector<int>& indices) override;

private:
  const LinePercept& percept;
};
