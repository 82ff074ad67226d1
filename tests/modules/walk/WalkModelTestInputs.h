#pragma once

// A stand-in provider for what the model, the reachability table, the
// reference trajectory and the walk-state estimator read, fed from one record
// that a test fills before it runs cycles. Select it per representation in the
// module configuration, e.g. "WalkModelTestInputs FrameInfo"
// (testsupport::mainProcessConfig).

#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"

namespace walkmodeltest
{
struct Inputs
{
  FrameInfo frameInfo;
  GroundContactState groundContactState;
  FSRData fsrData;
  ForceData forceData;
  SensorData sensorData;
  PlayerInfo playerInfo;
  TorsoPose torsoPose;
  TorsoAngles torsoAngles;
  MotionRequest motionRequest;
  MotionSelection motionSelection;
  CurrentWalkState currentWalkState;
  CurrentWalkAction currentWalkAction;
  PredictedWalkState predictedWalkState;
  WalkModel model; // what the stand-in's WalkModelRep points at
  // FKModel is not copyable: the stand-in writes these into its pose array.
  Pose3D leftFoot, rightFoot;
  Vector3<> centerOfMass;
};

/** The record the stand-in publishes. */
Inputs& inputs();
/**
 * Fresh inputs: player 2 standing with ground contact, the feet flat 5 cm
 * either side at 0.21 m below the torso, the centre of mass at the torso
 * origin, the walk selected with zero speed.
 */
void reset();

/** Body-part entries of FKModel holding the feet (the parts moved by the last leg joints). */
constexpr int leftFootPart = 16, rightFootPart = 22, bodyParts = 23;
} // namespace walkmodeltest

MODULE(WalkModelTestInputs)
  PROVIDES(FrameInfo)
  PROVIDES(GroundContactState)
  PROVIDES(FSRData)
  PROVIDES(ForceData)
  PROVIDES(SensorData)
  PROVIDES(PlayerInfo)
  PROVIDES(FKModel)
  PROVIDES(TorsoPose)
  PROVIDES(TorsoAngles)
  PROVIDES(MotionRequest)
  PROVIDES(MotionSelection)
  PROVIDES(CurrentWalkState)
  PROVIDES(CurrentWalkAction)
  PROVIDES(PredictedWalkState)
  PROVIDES(WalkModelRep)
END_MODULE

class WalkModelTestInputs : public WalkModelTestInputsBase
{
public:
  void update(FrameInfo& r) override { r = walkmodeltest::inputs().frameInfo; }
  void update(GroundContactState& r) override { r = walkmodeltest::inputs().groundContactState; }
  void update(FSRData& r) override { r = walkmodeltest::inputs().fsrData; }
  void update(ForceData& r) override { r = walkmodeltest::inputs().forceData; }
  void update(SensorData& r) override { r = walkmodeltest::inputs().sensorData; }
  void update(PlayerInfo& r) override { r = walkmodeltest::inputs().playerInfo; }
  void update(FKModel& r) override;
  void update(TorsoPose& r) override { r = walkmodeltest::inputs().torsoPose; }
  void update(TorsoAngles& r) override { r = walkmodeltest::inputs().torsoAngles; }
  void update(MotionRequest& r) override { r = walkmodeltest::inputs().motionRequest; }
  void update(MotionSelection& r) override { r = walkmodeltest::inputs().motionSelection; }
  void update(CurrentWalkState& r) override { r = walkmodeltest::inputs().currentWalkState; }
  void update(CurrentWalkAction& r) override { r = walkmodeltest::inputs().currentWalkAction; }
  void update(PredictedWalkState& r) override { r = walkmodeltest::inputs().predictedWalkState; }
  void update(WalkModelRep& r) override { r.model = &walkmodeltest::inputs().model; }
};
