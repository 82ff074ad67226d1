/*
 * Weights particles by how well seen line crossings fit the field's crossings of the same shape. A
 * subclass supplies the candidate points through createModelPoints, which init calls, and
 * updateWeights then takes the best fitting candidate for each seen crossing. Until init has run,
 * updateWeights returns without touching a weight.
 */
#include "modules/modeling/SelfLocator/LineIntersectionSensorModel.h"

#include <algorithm>

void LineIntersectionSensorModel::init()
{
  modelPoints.clear();
  createModelPoints();
  initialized = true;
}

void LineIntersectionSensorModel::updateWeights(SampleSet& samples, const std::vector<int>& indices)
{
  if(!initialized)
    return;
  const double sigmaDistance = parameters.standardDeviationFieldLinesDistance;
  const double sigmaAngle = parameters.standardDeviationFieldLinesAngle;
  for(int index : indices)
  {
    // An index outside the percept's list is skipped, so it neither reads past the end nor changes
    // a weight.
    if(index < 0 || static_cast<std::size_t>(index) >= percept.intersections.size())
      continue;
    const Vector2<int>& pos = percept.intersections[static_cast<std::size_t>(index)].pos;
    const Vector2<> observed(pos.x / 1000.0, pos.y / 1000.0); // mm -> m
    for(int i = 0; i < samples.count; ++i)
    {
      Sample& sample = samples[i];
      double best = 0.0;
      for(const Vector2<>& point : modelPoints)
        best = std::max(best, likelihood(sample, point, observed, sigmaDistance, sigmaAngle));
      // The factors of several seen crossings multiply, so one crossing that fits no candidate
      // pulls the particle down however well the others fit.
      sample.weight *= best;
    }
  }
}

void LineIntersectionXSensorModel::createModelPoints()
{
  const double r = fieldDimensions.centerCircleRadius;
  modelPoints = {Vector2<>(0.0, r), Vector2<>(0.0, -r)};
}

void LineIntersectionTSensorModel::createModelPoints()
{
  const double xh = fieldDimensions.halfFieldLength, yh = fieldDimensions.halfFieldWidth;
  const double pw = fieldDimensions.penaltyAreaWidth / 2.0;
  modelPoints = {Vector2<>(0.0, yh), Vector2<>(0.0, -yh), Vector2<>(-xh, pw),
                 Vector2<>(-xh, -pw), Vector2<>(xh, pw),  Vector2<>(xh, -pw)};
}

void LineIntersectionLSensorModel::createModelPoints()
{
  const double xh = fieldDimensions.halfFieldLength, yh = fieldDimensions.halfFieldWidth;
  const double pw = fieldDimensions.penaltyAreaWidth / 2.0, pd = fieldDimensions.penaltyAreaDepth;
  // The front corners lie one penalty-area depth inside the goal lines: with a half length of 4.5
  // m and a depth of 0.6 m they are at x = -3.9 and x = 3.9.
  modelPoints = {Vector2<>(-xh, yh),     Vector2<>(pd - xh, pw), Vector2<>(pd - xh, -pw), Vector2<>(-xh, -yh),
                 Vector2<>(xh, yh),      Vector2<>(xh - pd, pw), Vector2<>(xh - pd, -pw), Vector2<>(xh, -yh)};
}
