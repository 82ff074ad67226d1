#pragma once

#include "framework/Module.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/FeetRequest.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "modules/walk/representations/WalkStepRange.h"

MODULE(WalkStateSimulation)
  REQUIRES(FrameInfo)
  REQUIRES(FSRData)
  REQUIRES(CurrentWalkState)
  REQUIRES(WalkModelRep)
  REQUIRES(CurrentWalkAction)
  REQUIRES(FeetRequest)
  REQUIRES(WalkStepRange)
  PROVIDES(PredictedWalkState)
  PROVIDES(Odometry)
END_MODULE

/**
 * Advances the walk state by one control period: supporting feet with the
 * walk model, the torso height with a vertical mass-damper driven by the
 * support forces, free feet by pose or force, then the yaw of the feet.
 * After every reset it waits 1000 ms before it steps.
 */
class WalkStateSimulation : public WalkStateSimulationBase
{
public:
  static constexpr int maxNoContactCycles = 10;
  static constexpr double waitMs = 1000.;

  void init() override;
  void execute() override;
  void update(PredictedWalkState& state) override;
  void update(Odometry& odometry) override;

  void reset();
  void simulateStep();
  void updateContacts();
  void integrateSupport(const Vector3<>& axialForce);
  void integrateVertical(double force);
  void moveFreeFeet();
  void alignFootYaw();

  const WalkState& getState() const { return simState; }
  double getVerticalVelocity() const { return verticalVelocity; }

private:
  WalkState simState;
  double verticalVelocity = 0.;
  Vector3<> freeFootVelocity[2];
  bool footContact[2] = {false, false};
  bool waiting = false;
  bool idle = false;
  double resetTime = 0.;
  int noContactCycles = 0;
  double timestep = 0.02;
  double bodyMass = 5.03926;      // kg
  double verticalDamping = -50.;  // N s/m
  Config walkConfig{"Walk"};
  ConfigValue<double> torsoHeight;
  ConfigValue<bool> invertZRotationForIK;

  double footPressure(int foot) const;
};
