#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStepRange.h"

MODULE(WalkTrajectoryGenerator)
  REQUIRES(MotionRequest)
  REQUIRES(MotionSelection)
  REQUIRES(WalkStepRange)
  REQUIRES(WalkModelRep)
  PROVIDES(WalkRefTrajectory)
END_MODULE

/**
 * Turns the requested walk speed into a periodic reference gait of two steps
 * (left support, then right support): sizes the steps, shrinks the speed until
 * every landing pose is reachable, and searches the start velocity of the
 * centre of mass that repeats after the cycle.
 */
class WalkTrajectoryGenerator : public WalkTrajectoryGeneratorBase
{
public:
  /** Rounds of speed shrinking before the last result is taken as it is. */
  static constexpr int maxShrinkRounds = 20;

  void init() override;
  void update(WalkRefTrajectory& trajectory) override;

  /** Largest scale in [0, 1] (steps of 0.02) at which foot k reaches the target pose scaled around r. */
  double placementScale(const Pose2D& target, int k, const Vector2<>& r, double h, double yOffset) const;

private:
  /** Landing positions of the left and right foot (m) and the turn of a cycle of two steps (rad). */
  struct Landing
  {
    Vector2<> left;
    Vector2<> right;
    double turn = 0.;
  };

  /** The requested walk speed in m/s and rad/s; zero unless walking is the selected motion. */
  Pose2D requestedSpeed();
  /** Scales the speed v down until every landing pose is reachable. */
  Landing reachableLanding(Pose2D& v, double T, double h, double yOff, const Vector2<>& com);
  /** Start, middle and end state of the two-step cycle once the start velocity repeats. */
  void searchPeriodicStart(const Landing& landing, double T, double h, const WalkModelParameters& params,
                           WalkState (&S)[3]);

  Vector2<> startVelocity;
  /**
   * Corrections added to the nominal landing positions; only x changes. They
   * learn across the whole run, so init does not reset them (the module lives
   * once per program).
   */
  Vector2<> footOffset[2];
  Config walkConfig{"Walk"};
  ConfigValue<double> torsoHeight;
  ConfigValue<double> stepTime;
  ConfigValue<double> yOffset;
  DebugModifyEntry* stepTimeEntry = nullptr;
  DebugModifyEntry* speedEntry = nullptr;
};
