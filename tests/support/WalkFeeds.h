#pragma once

// What the tests of the model-based walk's modules feed them
// (ModuleHarness::set): a robot at 10 s with ground contact and the walk
// selected, every other input at its defaults until the test sets it.

#include <string>
#include <vector>

#include "modules/body/representations/GroundContactState.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkStepRange.h"
#include "support/ModuleHarness.h"

namespace walktest
{
/** Answers every reachability question with `answer`, or by a box around the nominal stance. */
class ReachabilityStandIn : public WalkStepRange::ReachabilityCheck
{
public:
  bool check(const Pose3D& foot, int footIndex) const override;
  bool everything = true;
  double maxX = 0.1; // m, with `everything` false: |x| below this ...
};

// The values the tests start from: time 10 s (frame 500), ground contact,
// the walk selected with full ratio, player 6.
void start(FrameInfo& frameInfo);
void start(GroundContactState& groundContactState);
void start(MotionSelection& motionSelection);
void start(PlayerInfo& playerInfo);
/** Every other representation at its defaults. */
template <class R>
void start(R&)
{}

/** The representations a WalkHarness feeds. */
template <class... Rs>
struct Fed
{};

/**
 * The modules under test with the representations Rs fed at their start
 * values; WalkModelRep points at this harness's model and WalkStepRange
 * asks its reachability stand-in.
 */
class WalkHarness : public testsupport::ModuleHarness
{
public:
  template <class... Rs>
  WalkHarness(Fed<Rs...>, const std::vector<std::string>& moduleLines)
    : ModuleHarness(configuration(moduleLines))
  {
    (feed(set<Rs>()), ...);
  }

  /** Advances the fed frame by one 20 ms cycle. */
  void tick();

  WalkModel model;
  ReachabilityStandIn reachability;

private:
  static std::string configuration(const std::vector<std::string>& moduleLines);
  template <class R>
  void feed(R& value)
  {
    start(value);
  }
  void feed(WalkModelRep& rep) { rep.model = &model; }
  void feed(WalkStepRange& range) { range.reachabilityCheck = &reachability; }
};
} // namespace walktest
