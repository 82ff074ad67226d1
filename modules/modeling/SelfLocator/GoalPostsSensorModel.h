#pragma once

#include <array>

#include "modules/modeling/SelfLocator/SensorModel.h"
#include "modules/simulation/representations/GoalPercept.h"

/**
 * Goal posts from the goal-post list of GoalPercept. A post of known side is
 * compared with the two posts of that side, one of undetermined side with all
 * four; a particle's factor is the best fit.
 */
class GoalPostsSensorModel : public SensorModel
{
public:
  GoalPostsSensorModel(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                       const GoalPercept& percept)
    : SensorModel(parameters, fieldDimensions, goalPost), percept(percept)
  {}

  void init() override;
  void updateWeights(SampleSet& samples, const std::vector<int>& indices) override;

  // Laterality as the percept gives it: a left post as seen from the field, a right one, or not determined.
  static constexpr int leftPost = 0, rightPost = 1, undeterminedSide = 2;

private:
  const GoalPercept& percept;
  std::array<Vector2<>, 4> allPosts;                    // opponent goal left, right; own goal right, left (field)
  std::array<std::array<Vector2<>, 2>, 2> postsBySide;  // per laterality, the own and the opponent goal's post
};
