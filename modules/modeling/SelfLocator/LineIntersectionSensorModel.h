#pragma once

#include <vector>

#include "modules/modeling/SelfLocator/SensorModel.h"
#include "modules/modeling/representations/LinePercept.h"

/** Seen line crossings of one shape against the field's crossings of that shape. */
class LineIntersectionSensorModel : public SensorModel
{
public:
  LineIntersectionSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                              const LinePercept& percept, ObservationType typeId)
    : SensorModel(parameters, fieldDimensions, typeId), percept(percept)
  {}

  void init() override;
  void updateWeights(SampleSet& samples, const std::vector<int>& indices) override;
  /** Appends the field positions of the crossings of this shape. */
  virtual void createModelPoints() = 0;

  const std::vector<Vector2<>>& getModelPoints() const { return modelPoints; }

protected:
  std::vector<Vector2<>> modelPoints;

private:
  const LinePercept& percept;
};

/** Crossings of the halfway line with the centre circle. */
class LineIntersectionXSensorModel : public LineIntersectionSensorModel
{
public:
  LineIntersectionXSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                               const LinePercept& percept)
    : LineIntersectionSensorModel(parameters, fieldDimensions, percept, xCrossing)
  {}
  void createModelPoints() override;
};

/** T crossings: halfway line on the touch lines, penalty-area sides on the goal lines. */
class LineIntersectionTSensorModel : public LineIntersectionSensorModel
{
public:
  LineIntersectionTSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                               const LinePercept& percept)
    : LineIntersectionSensorModel(parameters, fieldDimensions, percept, tCrossing)
  {}
  void createModelPoints() override;
};

/** L crossings: the field's corners and the penalty areas' front corners. */
class LineIntersectionLSensorModel : public LineIntersectionSensorModel
{
public:
  LineIntersectionLSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                               const LinePercept& percept)
    : LineIntersectionSensorModel(parameters, fieldDimensions, percept, lCrossing)
  {}
  void createModelPoints() override;
};
