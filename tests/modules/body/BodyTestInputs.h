#pragma once

// Stand-in providers for the inputs of the body modules, fed from one record
// that a test fills before it runs cycles. Select per representation in the
// module configuration, e.g. "BodyTestInputs JointData".

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose3D.h"
#include "math/Vector3.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "modules/walk/representations/WalkCorrection.h"

#include <string>

namespace bodytest
{
struct Inputs
{
  JointValues joints;
  Vector3<> acc = Vector3<>(0., 0., 9.81);
  Vector3<> gyro;
  float fsrLeft[4] = {};  // LFL, LFR, LBL, LBR
  float fsrRight[4] = {}; // RFL, RFR, RBL, RBR
  int timeMs = 0;
  int unum = 3;
  double angleX = 0.;
  double angleY = 0.;
  bool contact = true;
  bool torsoPoseValid = true;
  Vector3<> torsoTranslation = Vector3<>(0., 0., 0.35);
  Pose3D leftFoot = Pose3D(0.025, 0.055, -0.37);   // torso frame
  Pose3D rightFoot = Pose3D(0.025, -0.055, -0.37);
  Pose3D head;                                      // torso frame
  bool walkActive = false;
  float positionInWalkCycle = -1.f;
  double odometryRotationCorrection = 0.;
  float calibrationFactor = 1.f; // of every joint
  int robotType = 0;

  // Every foot sensor gets a quarter of the load (kgf) of its foot.
  void setLoad(float left, float right)
  {
    for(int i = 0; i < 4; ++i)
    {
      fsrLeft[i] = left / 4;
      fsrRight[i] = right / 4;
    }
  }
};

// Reset to the defaults above by every BodyTest fixture.
Inputs& inputs();

// Module configuration text of one process "main" from "module representation" pairs.
std::string processConfig(std::initializer_list<const char*> lines);
}

MODULE(BodyTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(PlayerInfo)
  PROVIDES(JointData)
  PROVIDES(SensorData)
  PROVIDES(FSRData)
  PROVIDES(TorsoAngles)
  PROVIDES(GroundContactState)
  PROVIDES(TorsoPose)
  PROVIDES(FKModel)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(WalkCorrection)
  PROVIDES(JointCalibration)
  PROVIDES(SimsparkInfo)
END_MODULE

class BodyTestInputs : public BodyTestInputsBase
{
public:
  ~BodyTestInputs() override;

  void update(FrameInfo& frameInfo) override;
  void update(PlayerInfo& playerInfo) override;
  void update(JointData& jointData) override;
  void update(SensorData& sensorData) override;
  void update(FSRData& fsrData) override;
  void update(TorsoAngles& torsoAngles) override;
  void update(GroundContactState& groundContactState) override;
  void update(TorsoPose& torsoPose) override;
  void update(FKModel& fkModel) override;
  void update(WalkingEngineOutput& walkingEngineOutput) override;
  void update(WalkCorrection& walkCorrection) override;
  void update(JointCalibration& jointCalibration) override;
  void update(SimsparkInfo& simsparkInfo) override;

private:
  BodyPart* tree = nullptr; // 23 parts, only so that the FKModel can be set up
};
