#pragma once

#include <memory>
#include <vector>

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/FeetRequest.h"
#include "modules/walk/representations/WalkModelRep.h"

MODULE(WalkLegControl)
  REQUIRES(TorsoAngles)
  REQUIRES(WalkModelRep)
  REQUIRES(CurrentWalkState)
  REQUIRES(CurrentWalkAction)
  PROVIDES(FeetRequest)
END_MODULE

/** A controller of one or both feet; writes its part of the feet request, never clears the rest. */
class LegControl
{
public:
  virtual ~LegControl() = default;
  virtual void setup() {}
  virtual void control(FeetRequest& request) = 0;

  const WalkModel* model = nullptr;
  const CurrentWalkState* walkState = nullptr;
  const CurrentWalkAction* walkAction = nullptr;
  const TorsoAngles* torsoAngles = nullptr;
};

/** Force and torque of the supporting foot or feet: the weight pushes along the torso-to-CoP line. */
class SupportControl : public LegControl
{
public:
  void control(FeetRequest& request) override;
  void distributeSupport(int support, const Vector2<>& cop, FeetRequest& request);

private:
  std::unique_ptr<Config> config;
  ConfigValue<double> configuredHeight;
};

/** The swing foot follows a Hermite spline to its target and a lift profile in z. */
class SwingControl2 : public LegControl
{
public:
  void setup() override;
  void control(FeetRequest& request) override;
  void moveSwingFoot(const Vector2<>& target, FeetRequest& request, double remaining);

  int swingLeg = 0;
  double targetHeight = 0.015;
  Vector2<> swingVelocity;

private:
  std::unique_ptr<Config> config;
  ConfigValue<double> timestep, torsoHeight, liftHeight;
};

class WalkLegControl : public WalkLegControlBase
{
public:
  void init() override;
  void update(FeetRequest& request) override;

private:
  std::vector<std::unique_ptr<LegControl>> controllers;
};
