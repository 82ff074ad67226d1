/*
 * Multiplies each particle's weight by how well the seen circle centre fits the field origin, and
 * leaves the weights alone when no circle was found. The indices serve only as a count; their
 * values are not read.
 */
#include "modules/modeling/SelfLocator/CenterCircleSensorModel.h"

void CenterCircleSensorModel::updateWeights(SampleSet& samples, const std::vector<int>& indices)
{
  if(!percept.circle.found)
    return;
  const Vector2<> observed(percept.circle.pos.x / 1000.0, percept.circle.pos.y / 1000.0); // mm -> m
  const Vector2<> center;
  // Every listed occurrence applies its factor again.
  for(std::size_t k = 0; k < indices.size(); ++k)
    for(int i = 0; i < samples.count; ++i)
      samples[i].weight *= likelihood(samples[i], center, observed, parameters.standardDeviationCenterCircleDistance,
                                      parameters.standardDeviationCenterCircleAngle);
}
