#pragma once

#include <vector>

#include "math/Pose2D.h"
#include "math/Range.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/SelfLocator/Sample.h"
#include "modules/modeling/SelfLocator/SelfLocatorParameters.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"

// A candidate pose for injection (field coordinates).
class SampleTemplate : public Pose2D
{
public:
  using Pose2D::Pose2D;
};

// Two seen posts of one goal with the field positions assumed for them.
struct GoalPostPair
{
  Vector2<> firstSeen;     // m, robot frame: the post taken as the left one
  Vector2<> secondSeen;    // m, robot frame
  Vector2<> firstOnField;  // m, field
  Vector2<> secondOnField; // m, field
};

/**
 * Proposes particles from two seen posts of one goal: the robot stands where
 * circles around the two posts, with the seen (noisy) distances as radii,
 * meet; its heading makes the seen bearings agree.
 */
class SampleTemplateGenerator
{
public:
  SampleTemplateGenerator(const SelfLocatorParameters& parameters, const FieldDimensions& fieldDimensions,
                          const GoalPercept& goalPercept, const Gamestate& gamestate, const FrameInfo& frameInfo);

  /** Fixes the goal-post positions and the ranges candidates may lie in. */
  void setFieldGeometry();
  /** Appends the pairs of the current goal percept: two with exactly two seen posts, none otherwise. */
  void update();
  /** Writes a drawn pose and weight 1.0 into `result`, or copies `old` when no candidate arises. */
  void draw(const Sample& old, Sample& result);

  const SelfLocatorParameters& parameters;
  const FieldDimensions& fieldDimensions;
  const GoalPercept& goalPercept;
  const Gamestate& gamestate;
  const FrameInfo& frameInfo;
  unsigned lastInjectionTime = 0; // ms, kept for the owner
  std::vector<GoalPostPair> goalPostPairs;
  Range<double> xRange, yRange;   // field plus border strip

private:
  double noisyRadius(const Vector2<>& seen) const;

  Vector2<> ownLeftPost, ownRightPost, oppLeftPost, oppRightPost; // as seen from the field
};
