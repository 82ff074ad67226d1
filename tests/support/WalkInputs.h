/*
 * Publishes one process-wide record of inputs to the walk modules under test. A test calls reset,
 * changes fields of inputs(), and runs a cycle, in which each selected update overload copies its
 * field into the representation it is given; tick moves the clock on between cycles. Two outputs
 * are different: the walk model and the reachability check are passed as pointers into the record.
 * Because the record is shared, values set by one test remain for the next until reset is called.
 */
#pragma once

// A stand-in provider for the inputs of the model-based walk's modules: each
// cycle it publishes the record walktest::inputs(), so a test sets exactly
// what the module under test reads. Select the representations a test needs
// with lines "WalkInputs <Representation>".

#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/FeetRequest.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"
#include "modules/walk/representations/WalkStepRange.h"

namespace walktest
{
/** Answers every reachability question with `answer`, or by a box around the nominal stance. */
class ReachabilityStandIn : public WalkStepRange::ReachabilityCheck
{
public:
  // Ignores footIndex, so both feet get the same answer.
  bool check(const Pose3D& foot, int footIndex) const override;
  // While true, each foot pose is accepted and maxX has no effect.
  bool everything = true;
  // With 0.1, x = -0.09 passes and x = 0.1 does not, as the comparison is strict.
  double maxX = 0.1; // m, with `everything` false: |x| below this ...
};

// One field per provided representation, apart from three that are not stored as such: FKModel is
// reduced to its centre of mass, and WalkModelRep and WalkStepRange are represented by the objects
// they point to. A new input needs a field here, a PROVIDES line and an update overload.
struct Inputs
{
  FrameInfo frameInfo;
  JointData jointData;
  TorsoAngles torsoAngles;
  TorsoPose torsoPose;
  Groundtruth groundtruth;
  Odometry odometry;
  MotionRequest motionRequest;
  MotionSelection motionSelection;
  WalkingEngineOutput walkingEngineOutput;
  WalkStatePercept walkStatePercept;
  CurrentWalkState currentWalkState;
  CurrentWalkAction currentWalkAction;
  PredictedWalkState predictedWalkState;
  FeetRequest feetRequest;
  WalkRefTrajectory walkRefTrajectory;
  PlayerInfo playerInfo;
  LinePercept linePercept;
  ButtonState buttonState;
  GroundContactState groundContactState;
  FallState fallState;
  // The one part of FKModel a test can set here; the rest of that representation is left untouched
  // by the module.
  Vector3<> centerOfMass; // of FKModel, torso frame (m)
  FSRData fsrData;
  SensorData sensorData;
  RobotDimensions robotDimensions;
  JointCalibration jointCalibration;
  // Published by address, so a change a test makes is seen through WalkModelRep at once, without
  // another cycle. A module that writes through that pointer changes this object too.
  WalkModel model;
  // Also published by address: switching everything or maxX affects the next check immediately.
  ReachabilityStandIn reachability;
};

// Returns the same object on each call, created at the first one. It then has only default member
// values; the walking start state comes from reset.
Inputs& inputs();
/** Fresh inputs: time 10 s, ground contact, the walk selected with full ratio, a default model. */
void reset();
/** A module configuration "[main]" with these lines. */
std::string processConfig(const std::vector<std::string>& lines);
/** Advances the frame by one 20 ms cycle. */
void tick();
} // namespace walktest

// Declares what the module is able to provide; the configuration lines decide which of these a
// test takes from here, leaving the others to real modules.
MODULE(WalkInputs)
  PROVIDES(FrameInfo)
  PROVIDES(JointData)
  PROVIDES(TorsoAngles)
  PROVIDES(TorsoPose)
  PROVIDES(Groundtruth)
  PROVIDES(Odometry)
  PROVIDES(MotionRequest)
  PROVIDES(MotionSelection)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(WalkStatePercept)
  PROVIDES(CurrentWalkState)
  PROVIDES(CurrentWalkAction)
  PROVIDES(PredictedWalkState)
  PROVIDES(FeetRequest)
  PROVIDES(WalkRefTrajectory)
  PROVIDES(PlayerInfo)
  PROVIDES(LinePercept)
  PROVIDES(ButtonState)
  PROVIDES(GroundContactState)
  PROVIDES(FallState)
  PROVIDES(FKModel)
  PROVIDES(FSRData)
  PROVIDES(SensorData)
  PROVIDES(RobotDimensions)
  PROVIDES(JointCalibration)
  PROVIDES(WalkModelRep)
  PROVIDES(WalkStepRange)
END_MODULE

class WalkInputs : public WalkInputsBase
{
public:
  // This and the plain assignments below copy, so a field changed after the update reaches the
  // modules only in the next cycle, and nothing they do to their copy flows back into the record.
  void update(FrameInfo& r) override { r = walktest::inputs().frameInfo; }
  void update(JointData& r) override { r = walktest::inputs().jointData; }
  void update(TorsoAngles& r) override { r = walktest::inputs().torsoAngles; }
  void update(TorsoPose& r) override { r = walktest::inputs().torsoPose; }
  void update(Groundtruth& r) override { r = walktest::inputs().groundtruth; }
  void update(Odometry& r) override { r = walktest::inputs().odometry; }
  void update(MotionRequest& r) override { r = walktest::inputs().motionRequest; }
  void update(MotionSelection& r) override { r = walktest::inputs().motionSelection; }
  void update(WalkingEngineOutput& r) override { r = walktest::inputs().walkingEngineOutput; }
  void update(WalkStatePercept& r) override { r = walktest::inputs().walkStatePercept; }
  void update(CurrentWalkState& r) override { r = walktest::inputs().currentWalkState; }
  void update(CurrentWalkAction& r) override { r = walktest::inputs().currentWalkAction; }
  void update(PredictedWalkState& r) override { r = walktest::inputs().predictedWalkState; }
  void update(FeetRequest& r) override { r = walktest::inputs().feetRequest; }
  void update(WalkRefTrajectory& r) override { r = walktest::inputs().walkRefTrajectory; }
  void update(PlayerInfo& r) override { r = walktest::inputs().playerInfo; }
  void update(LinePercept& r) override { r = walktest::inputs().linePercept; }
  void update(ButtonState& r) override { r = walktest::inputs().buttonState; }
  void update(GroundContactState& r) override { r = walktest::inputs().groundContactState; }
  void update(FallState& r) override { r = walktest::inputs().fallState; }
  // Sets a single member because FKModel holds pointers into its own arrays and cannot be assigned
  // as a whole.
  void update(FKModel& r) override { r.centerOfMass = walktest::inputs().centerOfMass; }
  void update(FSRData& r) override { r = walktest::inputs().fsrData; }
  void update(SensorData& r) override { r = walktest::inputs().sensorData; }
  void update(RobotDimensions& r) override { r = walktest::inputs().robotDimensions; }
  void update(JointCalibration& r) override { r = walktest::inputs().jointCalibration; }
  // Hands out an address inside the static record; it stays valid across reset, which replaces the
  // contents and not the object.
  void update(WalkModelRep& r) override { r.model = &walktest::inputs().model; }
  // WalkStepRange gets only its check from here. Any other members it has keep the values they
  // already hold, so a test cannot set them through the record.
  void update(WalkStepRange& r) override { r.reachabilityCheck = &walktest::inputs().reachability; }
};
