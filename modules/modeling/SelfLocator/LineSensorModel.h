#pragma once

#include <array>

#include "modules/modeling/SelfLocator/SensorModel.h"
#include "modules/modeling/representations/LinePercept.h"

/** One field line of the model: a segment in field coordinates and its normal form. */
struct FieldLine
{
  Vector2<> first, last; // m, field coordinates
  double alpha = 0.0;    // rad: direction of the normal
  double d = 0.0;        // m: x * cos(alpha) + y * sin(alpha) = d on the line
  Vector2<> normal;      // (cos(alpha), sin(alpha)), computed once
};

/**
 * Seen field-line segments against the field's lines: a seen segment counts
 * for a model line when both its end points, carried into field coordinates
 * by the particle, project onto that segment; the score is the sum of the two
 * end points' distance factors (up to 2). A particle without such a line keeps
 * its weight.
 */
class LineSensorModel : public SensorModel
{
public:
  static constexpr int numOfFieldLines = 19;

  LineSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                  const LinePercept& percept)
    : SensorModel(parameters, fieldDimensions, line), percept(percept)
  {}

  void init() override;
  void updateWeights(SampleSet& samples, const std::vector<int>& indices) override;

  const std::array<FieldLine, numOfFieldLines>& getFieldLines() const { return fieldLines; }

  /** The factor of one seen segment (end points in m, robot frame) for a particle; 0 when no line is associated. */
  double score(const Pose2D& pose, const Vector2<>& p1, const Vector2<>& p2) const;

private:
  const LinePercept& percept;
  // Touch lines, penalty-area sides, goal lines, penalty-area fronts, halfway
  // line, then the centre circle as eight chords counter-clockwise from (r, 0).
  std::array<FieldLine, numOfFieldLines> fieldLines;
};
