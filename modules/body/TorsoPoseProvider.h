#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "math/Pose3D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/walk/representations/WalkCorrection.h"

class WalkingEngineOutput;

MODULE(TorsoPoseProvider)
  REQUIRES(PlayerInfo)
  REQUIRES(TorsoAngles)
  REQUIRES(GroundContactState)
  REQUIRES(FKModel)
  REQUIRES_IF_PROVIDED(WalkCorrection)
  USES(WalkingEngineOutput)
  PROVIDES(TorsoPose)
  PROVIDES(Odometry)
END_MODULE

// Torso pose over the ground between the feet, and odometry from the motion of
// the torso relative to the supporting foot.
//
// Ground frame: origin in the middle between the two foot origins at the height
// of the lower foot, z up, x along the torso's heading. Levelled torso frame:
// the torso frame turned by roll and pitch so that z points up.
class TorsoPoseProvider : public TorsoPoseProviderBase
{
public:
  static constexpr int leftFootPart = 16;  // body part moved by joint 15
  static constexpr int rightFootPart = 22; // body part moved by joint 21

  TorsoPoseProvider();

  void execute() override;
  void update(TorsoPose& torsoPose) override;
  void update(Odometry& odometry) override;

private:
  Pose3D lastTorsoPose;        // A: torso in the ground frame of the previous cycle
  Pose3D torsoPose;            // B: torso in the ground frame of this cycle
  Pose3D torsoOffset;          // C: this torso in the previous torso frame
  bool valid = false;          // ground contact as of the last execute
  float lastYawLeft = 0.f;     // torso yaw relative to the left foot, previous cycle
  float lastYawRight = 0.f;
  Vector3<> lastFootSeparation; // left minus right foot in the levelled torso frame, previous cycle

  // The odometry factors are per robot: the keys carry the player number, so
  // they are bound once the number is known (and again should it change).
  int keyUnum = -1;
  ConfigValue<double> translationFactor;
  ConfigValue<double> rotationFactor;

  DebugModifyEntry* odometryOffsetWatch;
  DebugModifyEntry* odoLWatch;
  DebugModifyEntry* odoRWatch;
  DebugModifyEntry* odoFWatch;


  bool leftFootSupports(const Vector3<>& qL, const Vector3<>& qR);
};
