#pragma once

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "modules/walk/representations/WalkStepRange.h"

MODULE(WalkStepPlanning)
  REQUIRES(FrameInfo)
  REQUIRES(GroundContactState)
  REQUIRES(FallState)
  REQUIRES(MotionSelection)
  REQUIRES(CurrentWalkState)
  REQUIRES(WalkModelRep)
  REQUIRES(WalkRefTrajectory)
  REQUIRES(WalkStepRange)
  USES(PredictedWalkState)
  PROVIDES(CurrentWalkAction)
END_MODULE

/**
 * Chooses every cycle the walk action the model-based walk executes: double
 * support while standing or starting, steps aimed at the reference gait while
 * walking, a closing step when the walk stops. Every search runs under an
 * iteration cap, so a model that never converges cannot stall the cycle.
 */
class WalkStepPlanning : public WalkStepPlanningBase
{
public:
  static constexpr int maxSearchIterations = 200;

  void init() override;
  void update(CurrentWalkAction& output) override;

  /** Rounds a step duration to the control period (up only from three quarters of a period). */
  static double roundStepTime(double duration, double timestep);
  /** The support foot of the step after `previous`: the other foot, or after double support from the CoM velocity or the feet. */
  static int chooseSupportLeg(const WalkAction& previous, const WalkState& state);
  /** The CoP offset that corrects the landing error of the step that ends (forward only, at most 2 cm). */
  static Vector2<> landingCorrection(const WalkAction& previous, const WalkState& state, int support);
  /** Ends a walk start: a phase longer than 0.05 s runs 0.05 s shorter and the start goes on; true when walking begins. */
  static bool finishWalkStart(WalkAction& start);

  bool isWalking() const { return walking; }
  const WalkAction& getAction() const { return action; }

private:
  WalkState stepStartState;
  WalkAction action;
  WalkState currentState;
  double timestep = 0.02;
  double stepTimeMin = 0.17;
  bool restart = true;
  unsigned walkStartTime = 0;
  bool walking = false;
  Pose2D swingTargetPose;
  double lateralVelocityTarget = 0.;
  Vector2<> referenceVelocity;
  WalkState referenceStates[2];
  Pose2D referenceFootPoses[2];
  double referenceStepTime = 0.;

  bool inactive();
  void chooseAction();
  void nextStep(const WalkAction& previous);
  void stepTimeSearch(double t);
  void closingStep(double r);
  void swingTargetSearch(double t, double r);
  void standingBalance();
  void walkStartSearch();
  const WalkModelParameters& parameters() const { return getWalkModelRep()->model->parameters; }
  bool reachable(const Pose3D& foot, int index) const { return getWalkStepRange()->check(foot, index); }
};
