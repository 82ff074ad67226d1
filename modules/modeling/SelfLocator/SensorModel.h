#pragma once

#include <vector>

#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/SelfLocator/Sample.h"
#include "modules/modeling/SelfLocator/SelfLocatorParameters.h"

/**
 * An observation model of the field-feature self-localiser: knows where the
 * landmarks of its kind lie on the field and multiplies every particle's
 * weight by the likelihood of the listed observations from that particle.
 * Landmarks come from FieldDimensions at init; standard deviations are read
 * from the parameters at every use.
 */
class SensorModel
{
public:
  SensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions, ObservationType typeId)
    : parameters(parameters), fieldDimensions(fieldDimensions), typeId(typeId)
  {}
  virtual ~SensorModel() = default;

  /** Multiplies each particle's weight once per listed observation (indices into the model's percept list). */
  virtual void updateWeights(SampleSet& samples, const std::vector<int>& indices) = 0;
  /** Builds the landmark tables. */
  virtual void init() = 0;
  virtual void draw() {}

  /**
   * How well a landmark (field coordinates) seen at `observed` (robot frame)
   * fits a particle at `pose`: the product of a distance and a bearing factor,
   * each a normal density relative to its peak; 1 for a perfect fit and never 0.
   */
  virtual double likelihood(const Pose2D& pose, const Vector2<>& landmark, const Vector2<>& observed,
                            double sigmaDistance, double sigmaAngle) const;

  /**
   * Normal density of `error` with standard deviation `sigma`, in single
   * precision as the models compare it, floored at 1e-5 so that one wrong
   * observation cannot zero a particle.
   */
  static float gaussian(double error, double sigma);

  bool initialized = false;
  const SelfLocatorParameters& parameters;
  const FieldDimensions& fieldDimensions;
  const ObservationType typeId;
};
