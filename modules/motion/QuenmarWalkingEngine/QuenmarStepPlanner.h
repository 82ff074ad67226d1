#pragma once

#include "framework/Config.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/motion/QuenmarWalkingEngine/KickPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumParameters.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"
#include "modules/motion/QuenmarWalkingEngine/StepPlanner.h"
#include "modules/motion/representations/WalkRequest.h"

// What the walking engine does or is asked to do.
enum class QuenmarMotionType : int
{
  stand = 0,
  standLeft = 1,  // centre of mass over the left foot (standing kick)
  standRight = 2, // centre of mass over the right foot (standing kick)
  stepping = 3
};

// The step planner of the walking engine's pendulum players: the size,
// timing and pendulum of the step after the active one, from the request it
// is fed every cycle, under the engine's speed limits, with walk kicks, steps
// in place while unstable and the stop at the end of a walk. It remembers the
// last plan and the size of the last step pair, from which the speed may
// change only so fast.
class QuenmarStepPlanner : public StepPlanner
{
public:
  using Parameters = QuenmarWalkingEngineParameters;
  using StepSize = PendulumParameters::StepSize;

  // The engine's request of this cycle.
  struct Request
  {
    QuenmarMotionType motionType = QuenmarMotionType::stand;
    Pose2D walk; // speed, or in target mode the target relative to the robot (mm, rad)
    WalkRequest walkRequest;
    Vector2<> balanceStepSize; // interpolated between balanceStepSize and its pedantic value
  };

  // The planner reads the parameters, the kick descriptions, the observed
  // player (whose upcoming steps count against a target) with the swing-foot
  // offset within its step, and the configuration key of the forward lift.
  void attach(const Parameters& parameters, const KickPlayer& kicks, const PendulumPlayer& observed,
              const StepSize& stepOffset, Config& config);

  void setRequest(const Request& request) { this->request = request; }
  const Request& currentRequest() const { return request; }
  // The engine's stability flag (see StanceMonitor).
  void setInstable(bool value) { instable = value; }

  // A walk starts: the step supported by `leg` is planned already (the start
  // step); `stepPairSize` is the speed the walk has (none from standing).
  void startWalk(SupportLeg leg, const Pose2D& stepPairSize = Pose2D());

  // In target mode the target stays relative to the robot that moved by `motion`.
  void followRobot(const Pose2D& motion);

  void generateNextStepSize(SupportLeg leg, StepType stepType, int kickType, PendulumParameters& next) override;
  Vector2<> activeBalanceStepSize() const override { return request.balanceStepSize; }
  bool isInstable() const override { return instable; }

  SupportLeg plannedLeg() const { return plannedStepLeg; } // of the most recently planned step
  const PendulumParameters& lastPlan() const { return plannedStep; }
  const Pose2D& stepPairSize() const { return lastStepPairSize; } // mm, rad: the last two planned steps together
  int startedKick() const { return previousKickType; } // of the last walk kick started; 0 once the request has none

private:
  void startFromRestingStep(SupportLeg leg, PendulumParameters& next) const;
  void planRestAfterStop(StepType stopType, PendulumParameters& next) const;
  bool planStop(SupportLeg leg, const StepSize& previous, PendulumParameters& next) const;
  void planStepSize(SupportLeg leg, int kickType, PendulumParameters& next);
  void planKickStep(int kick, bool preStep, PendulumParameters& next) const;
  void planWalkStep(SupportLeg leg, PendulumParameters& next);
  Pose2D requestedStepPairSize(const WalkRequest& walkRequest, Pose2D& target) const;
  void limitStepPairSize(bool targetMode, const Pose2D& fraction, Pose2D& v) const;
  void planGait(SupportLeg leg, const Pose2D& v, PendulumParameters& next) const;
  /** Widens the pivot's range backwards for a straight forward request (see the cpp). */
  void letStraightWalkAccelerate(const Pose2D& v, PendulumParameters& next);
  void planLift(SupportLeg leg, bool kickStep, PendulumParameters& next);

  const Parameters* parameters = nullptr;
  const KickPlayer* kicks = nullptr;
  const PendulumPlayer* observed = nullptr;
  const StepSize* stepOffset = nullptr;
  Config* config = nullptr;
  ConfigValue<double> liftZAtFullSpeedX;     // bound at its first use
  ConfigValue<double> refXMinStraightForward; // mm, bound at its first use
  ConfigValue<double> kickLiftZAtFullSpeedX; // the same for the two steps of an in-walk kick

  Request request;
  bool instable = true;

  SupportLeg plannedStepLeg = SupportLeg::left;
  PendulumParameters plannedStep; // returned when asked again
  Pose2D lastStepPairSize;
  int previousKickType = 0;
};
