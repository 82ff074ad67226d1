#include "modules/modeling/SelfLocator/GoalPostsSensorModel.h"
#include "framework/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// m: beyond this range the distance of a seen post is trusted less and less.
constexpr double nearPostRange = 4.0;
} // namespace

void GoalPostsSensorModel::init()
{
  const double xh = fieldDimensions.halfFieldLength, gh = fieldDimensions.halfGoalWidth;
  allPosts = {{Vector2<>(xh, gh), Vector2<>(xh, -gh), Vector2<>(-xh, -gh), Vector2<>(-xh, gh)}};
  // A left post seen from the field is at -y in the own goal and at +y in the opponent goal.
  postsBySide[leftPost] = {{Vector2<>(-xh, -gh), Vector2<>(xh, gh)}};
  postsBySide[rightPost] = {{Vector2<>(-xh, gh), Vector2<>(xh, -gh)}};
  initialized = true;
}

void GoalPostsSensorModel::updateWeights(SampleSet& samples, const std::vector<int>& indices)
{
  if(!initialized)
  {
    logging::error("GoalPostsSensorModel not initialized\n");
    return;
  }
  const double sigmaAngle = parameters.standardDeviationGoalpostAngle;
  for(int index : indices)
  {
    if(index < 0 || static_cast<std::size_t>(index) >= percept.pos.size())
      continue;
    const GoalPercept::GoalPost& post = percept.pos[static_cast<std::size_t>(index)];
    const Vector2<> observed(post.x, post.y);
    // A laterality outside the side table (a malformed post from another
    // program) is compared like an undetermined one.
    const bool knownSide = post.lateralityInt == leftPost || post.lateralityInt == rightPost;
    double sigmaDistance = parameters.standardDeviationGoalpostBearingDistance;
    const double range = observed.abs();
    if(knownSide && range >= nearPostRange)
      sigmaDistance = 0.5 * std::log(range);
    for(int i = 0; i < samples.count; ++i)
    {
      Sample& sample = samples[i];
      double best = 0.0;
      if(knownSide)
        for(const Vector2<>& landmark : postsBySide[static_cast<std::size_t>(post.lateralityInt)])
          best = std::max(best, likelihood(sample, landmark, observed, sigmaDistance, sigmaAngle));
      else
        for(const Vector2<>& landmark : allPosts)
          best = std::max(best, likelihood(sample, landmark, observed, sigmaDistance, sigmaAngle));
      sample.weight *= best;
    }
  }
}
