/*
 * Declares the module that merges predicted and perceived walk state, and the data its steps
 * share. A call of execute runs the private steps on currentState and torso, and update copies the
 * result out, so the getters show the latest execute. Members are split by lifetime: latches,
 * histories and gains sit in Persistent, while the tilt rates beside them are zeroed by init and
 * during a wait.
 */
#pragma once

#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/FSRData.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/SensorData.h"
#include "modules/walk/RingBuffer.h"
#include "modules/walk/representations/CurrentWalkAction.h"
#include "modules/walk/representations/CurrentWalkState.h"
#include "modules/walk/representations/PredictedWalkState.h"
#include "modules/walk/representations/WalkModelRep.h"
#include "modules/walk/representations/WalkRefTrajectory.h"
#include "modules/walk/representations/WalkStatePercept.h"

// The representations under USES are reached through pointers; for the walk action and the
// reference trajectory, null is handled by falling back to defaults.
MODULE(WalkStateProvider)
  REQUIRES(FSRData)
  REQUIRES(FrameInfo)
  REQUIRES(FKModel)
  REQUIRES(SensorData)
  REQUIRES(TorsoAngles)
  REQUIRES(WalkModelRep)
  REQUIRES(WalkStatePercept)
  REQUIRES(RobotDimensions)
  USES(PredictedWalkState)
  USES(CurrentWalkAction)
  USES(WalkRefTrajectory)
  PROVIDES(CurrentWalkState)
END_MODULE

/**
 * Publishes the walk state of this cycle: the state simulation's prediction,
 * pulled towards the particle filter's delayed estimate, with the torso roll
 * turned by its own controller and the torso position from the measured
 * centre of mass.
 */
class WalkStateProvider : public WalkStateProviderBase
{
public:
  /** Values that survive for the life of the module (not reset by init or a wait). */
  struct Persistent
  {
    // Updated even with feedback off, so switching it on causes no jump in dX.
    double lastPerceptRoll = 0.;
    bool touchdownSeen = false;
    bool haveLastAction = false;
    // Action the percept may still stem from while the current one is younger than the action
    // delay.
    WalkAction lastAction;
    // Holds applied roll turns only; the percept is advanced by the sum of correctionDelay
    // entries.
    RingBuffer<double, 100> correctionHistory;
    double expectedTilt = 0.;
    // Its length of 20 must stay above expectedTiltDelay.
    RingBuffer<double, 20> tiltHistory;
    RingBufferWithSum<double, 5> rollErrors;
    RingBufferWithSum<double, 5> pitchErrors;
    // Kept between cycles so that the height shift does not change side before the roll has
    // crossed over.
    int hipSide = 0;
    bool gainsRead = false;
    double feedbackPos = 0.01, feedbackVel = 0.01, feedbackAngle = 0.5, feedbackAngleStand = 0.1;
  };
  Persistent& persistent() { return persistentValues; }
  const Persistent& persistent() const { return persistentValues; }

  void init() override;
  void execute() override;
  void update(CurrentWalkState& state) override;

  const Pose3D& getTorso() const { return torso; }
  const WalkState& getCurrentState() const { return currentState; }
  double getTiltRate() const { return tiltRate; }
  double getTiltRateTarget() const { return tiltRateTarget; }

private:
  WalkState currentState;
  // State at the start of the current step, maintained only when writeFiles is set.
  WalkState stepBegin;
  Pose3D torso;
  // Rotation the roll control compares against: the percept's, or the torso's own when feedback is
  // off.
  RotationMatrix perceptRotation;
  double torsoRotationY = 0.;
  // The rates are in radians per cycle, not per second, because they are added to the roll once
  // each cycle.
  double tiltRate = 0., tiltRateTarget = 0., lastEndVelocityY = 0., previousEndVelocityY = 0.;
  double timestep = 0.02;
  bool writeFiles = false;
  double torsoTiltFactor = 0.02;
  // Set when init finds no prediction; execute then returns at once.
  bool stopped = false;

  ConfigValue<bool> feedback;
  const PredictedWalkState* predicted = nullptr;
  const CurrentWalkAction* currentWalkAction = nullptr;
  const WalkRefTrajectory* refTrajectory = nullptr;
  DebugModifyEntry* supportXEntry = nullptr;
  DebugModifyEntry* supportYEntry = nullptr;
  DebugModifyEntry* velXEntry = nullptr;
  DebugModifyEntry* velYEntry = nullptr;
  DebugModifyEntry* accEntries[3] = {};
  DebugModifyEntry* torsoRotationYEntry = nullptr;

  // Values of one correction step handed from the percept feedback to the roll control.
  struct Correction
  {
    // Change of perceived roll over one cycle, zero without feedback.
    double dX = 0.;
    WalkState percept;
    WalkState compensated;
    RotationMatrix correctedPerceptRotation;
  };

  void lookUp();
  void applyFeedback();
  Correction perceptFeedback();
  void trackTouchdown(const WalkAction& action, double running);
  WalkState compensateActionDelay(const WalkAction& action, double running, int delayCycles, const WalkState& percept,
                                  const WalkModelParameters& params);
  void blendPercept(Correction& c);
  void rollControl(const Correction& correction);
  void setTorsoPosition();
  void writeStepTraces(const WalkState& previous);
  void writeCorrectionTraces(const Correction& correction) const;
  double footSum(int foot) const;

  Persistent persistentValues;
};
