#pragma once

#include "framework/JointValues.h"
#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Pose3D.h"
#include "math/Vector2.h"
#include "math/Vector3.h"
#include "tools/RobotModel/RobotModel.h"
#include "modules/body/representations/ArmContact.h"
#include "modules/body/representations/FKModel.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/RobotDimensions.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/motion/QuenmarWalkingEngine/KickPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/LegStance.h"
#include "modules/motion/QuenmarWalkingEngine/ObservedPendulumPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/PendulumPlayer.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarPIDCorrector.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarPhaseParameters.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngineParameters.h"
#include "modules/motion/QuenmarWalkingEngine/StanceMonitor.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarOdometry.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarStepPlanner.h"
#include "modules/motion/QuenmarWalkingEngine/SummingRing.h"
#include "modules/motion/QuenmarWalkingEngine/TargetStance.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/motion/representations/WalkingEngineStandOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"

class DebugModifyEntry;

MODULE(QuenmarWalkingEngine)
  REQUIRES(PlayerInfo)
  REQUIRES(FrameInfo)
  REQUIRES(FallState)
  REQUIRES(HeadMotionRequest)
  REQUIRES(TorsoPose)
  REQUIRES(JointData)
  REQUIRES(TorsoAngles)
  REQUIRES(RobotDimensions)
  REQUIRES(FKModel)
  REQUIRES(JointCalibration)
  REQUIRES(MotionRequest)
  REQUIRES(MotionSelection)
  REQUIRES(GroundContactState)
  USES(Odometry)   // the previous cycle's value when its provider runs later;
  USES(ArmContact) // absent when nothing provides them
  PROVIDES(WalkingEngineOutput)
  PROVIDES(WalkingEngineStandOutput)
END_MODULE

/**
 * The walking engine that moves the centre of mass as a linear inverted
 * pendulum, one step after the other. It runs its whole cycle inside its
 * update of WalkingEngineOutput: inputs to millimetres, activity, the request,
 * the measured, expected and target stances with the stability flag, joint
 * generation with balance control, the output and the per-player step-length
 * factors.
 *
 * Units inside: mm, mm/s, rad, s for step times, ms for FrameInfo times. The
 * engine's joint angles follow the leg inverse kinematics (pitch joints about
 * +y, left roll joints about -x); `jointSigns` maps them to the body.
 *
 * Walking: two pendulum players step; the observed one follows the measured
 * centre of mass one measurement delay behind, the other (its copy advanced
 * by the delay) drives the target stance, plans each next step and ends the
 * walk. In-walk kicks add their tracks to the target stance.
 *
 * The engine's clock: every cycle advances the step time, the PID correctors
 * and standing kicks by FrameInfo's cycle time, the simulator's 20 ms step,
 * so step durations and the measurement delay are simulated time.
 *
 * The pendulum players get the engine's parameters and its step planner
 * (QuenmarStepPlanner, which the engine feeds the request every cycle),
 * nothing else of the engine; the odometry is a component of its own
 * (QuenmarOdometry).
 */
class QuenmarWalkingEngine : public QuenmarWalkingEngineBase
{
public:
  using Parameters = QuenmarWalkingEngineParameters;
  using PhaseParameters = QuenmarPhaseParameters;
  using PIDCorrector = QuenmarPIDCorrector;
  using StepSize = PendulumParameters::StepSize;
  using MotionType = QuenmarMotionType;

  // The torso pose in mm with its origin moved from the torso to the hip centre.
  struct TorsoPoseMm
  {
    Pose3D pose;
    bool valid = false;
    Pose3D offset; // this cycle's torso frame in the previous one
  };

  QuenmarWalkingEngine();

  void init() override;
  void update(WalkingEngineOutput& walkingEngineOutput) override;
  void update(WalkingEngineStandOutput& walkingEngineStandOutput) override;

  // Stand stance of a stand motion type (stand, standLeft or standRight)
  // with the stand reference x `activeRefX` (mm).
  static void getStandStance(MotionType currentMotionType, float activeRefX, const Parameters& parameters,
                             LegStance& stance);

  // The steps of a cycle.
  void processRequest();
  // The request's kick type when it selects a playable kick, else 0.
  int requestedKickType() const;
  void updateObservedPendulumPlayer();
  void updatePendulumPlayer();
  void updateKickPlayer();
  void updateOdometryOffsets();
  void updateMeasuredStance();
  void updateExpectedStance();
  void updateStanceError();
  void updateTargetStance();
  void updateJointAngles();
  void fillOutput(WalkingEngineOutput& output);
  void fillNeutralOutput(WalkingEngineOutput& output);

  // The record the engine walks with; the debug port's "parameters" entry sets it as well.
  const Parameters& getParameters() const { return parameters; }
  void setParameters(const Parameters& record) { parameters = record; }
  // Stores the record under "params" and writes the configuration file now.
  void saveParameters();

  // The step planner of both pendulum players, fed the request every cycle.
  QuenmarStepPlanner& stepPlanner() { return planner; }
  const QuenmarStepPlanner& stepPlanner() const { return planner; }
  // Measured minus expected stance and the stability that blocks the start of walking.
  StanceMonitor& stanceMonitor() { return stance; }
  const StanceMonitor& stanceMonitor() const { return stance; }
  const QuenmarOdometry& odometry() const { return walkOdometry; }

  MotionType motionType() const { return currentMotionType; }
  float standRefX() const { return activeRefX; } // mm, x offset of the stand stance
  const TargetStance& currentTargetStance() const { return targetStance; }
  const JointValues& engineJoints() const { return jointRequest; } // engine convention, left by joint generation
  const ObservedPendulumPlayer& observedPlayer() const { return observedPendulumPlayer; }
  const PendulumPlayer& executedPlayer() const { return pendulumPlayer; }
  const KickPlayer& kicks() const { return kickPlayer; }
  Vector2<> activeBalanceStepSize() const { return balanceStepSize; }
  bool isInstable() const { return stance.isInstable(); }

  // Stances (mm): centre of mass relative to each sole.
  const Vector3<>& measuredLeftCom() const { return measuredLeftToCom; }
  const Vector3<>& measuredRightCom() const { return measuredRightToCom; }
  const Vector3<>& expectedLeftCom() const { return expectedLeftToCom; }
  const Vector3<>& expectedRightCom() const { return expectedRightToCom; }
  const StepSize& swingOffset() const { return stepOffset; } // within the observed step; 0 when not walking

  // Joint generation: the last accepted offset from the hip centre to the
  // planned centre of mass, the ankles' midpoint of the previous cycle (mm),
  // the balance controller of the left foot per axis.
  const Vector3<>& comOffset() const { return comCorrection; }
  const Vector3<>& ankleMid() const { return lastAnkleMid; }
  const PIDCorrector& leftComControl(int axis) const { return leftComCorrector[axis]; }

  // Step-length factors: the blend from 1 towards the per-player factors.
  double stepFactorBlend() const { return stepFactorTransition; }

  // Walk test ("module:WalkingEngine:testing").
  bool isWalkTestRunning() const { return walkTestRunning; }
  int walkTestRun() const { return walkTestIndex; }
  int walkTestMeasurementStart() const { return speedMeasurementStart; } // ms
  int walkTestJointSamples() const { return testJointSums.getCount(); }

  // Output sign of each joint between the engine's angles and the simulated
  // body's joint convention. The engine's pitch joints turn about +y; those
  // of the simulated body (shoulders, hips, knees, ankles) about -y, so a
  // shoulder pitch of -pi/2 (arms hanging) and a bent knee are negative on
  // the body. The legs' entries are those of the leg inverse kinematics'
  // conversion (LegJointConversion), which also adds the thigh's zero offset.
  static constexpr double jointSigns[22] = {1,  -1, 1,  1,  1,  1, 1,  -1, -1, -1, 1,
                                            -1, -1, -1, -1, -1, 1, 1,  -1, -1, -1, 1};

  // One debug plot "module:WalkingEngine:<name>"; the names are in the source.
  enum Plot : int
  {
    plotRX, plotRY, plotNextSX, plotNextSY, plotX0X, plotX0Y,
    plotLeftTargetX, plotLeftTargetY, plotLeftTargetZ,
    plotRightTargetX, plotRightTargetY, plotRightTargetZ,
    plotRefToComX, plotRefToComY, plotRefToComZ,
    plotExpectedLeftToComX, plotExpectedLeftToComY, plotExpectedLeftToComZ,
    plotExpectedRightToComX, plotExpectedRightToComY, plotExpectedRightToComZ,
    plotMeasuredLeftToComX, plotMeasuredLeftToComY, plotMeasuredLeftToComZ,
    plotMeasuredRightToComX, plotMeasuredRightToComY, plotMeasuredRightToComZ,
    plotErrorLeftX, plotErrorLeftY, plotErrorLeftZ,
    plotErrorRightX, plotErrorRightY, plotErrorRightZ,
    plotUsedErrorX, plotUsedErrorY,
    plotExpectedQToComX, plotExpectedQToComY,
    plotMeasuredQToComX, plotMeasuredQToComY,
    plotFilteredQToComX, plotFilteredQToComY,
    plotExpectedFootSpanX, plotMeasuredFootSpanX,
    plotRequestedMotionType,
    plotUpcomingOdometryOffsetX, plotUpcomingOdometryOffsetY, plotUpcomingOdometryOffsetR,
    numOfPlots
  };

  void plot(Plot which, double value);

private:
  // Stand stance of the current stand motion type.
  void getStandStance(LegStance& stance) const;
  // The steps of processRequest.
  Pose2D walkOfRequest(const MotionRequest& motionRequest);
  MotionType motionTypeOfRequest(const MotionRequest& motionRequest, bool windingDown) const;
  bool isWindingDown(const MotionRequest& motionRequest) const;
  void reportUnusableKick(int kickType);
  void feedPlanner(MotionType requestedMotionType, const Pose2D& requestedWalk, bool windDown);

  // Inputs of this cycle (mm, origin at the hip centre).
  TorsoPoseMm torsoPoseMm;

  Parameters parameters;

  MotionType currentMotionType = MotionType::stand;
  float activeRefX = 0.f;
  TargetStance targetStance;
  JointValues jointRequest;

  ObservedPendulumPlayer observedPendulumPlayer; // corrected by the observer, one delay behind
  PendulumPlayer pendulumPlayer;                 // its copy one delay ahead: drives the target stance
  KickPlayer kickPlayer;
  QuenmarStepPlanner planner;
  QuenmarOdometry walkOdometry;

  bool walkTestRunning = false;
  int walkTestIndex = 0;
  int speedMeasurementStart = 0; // ms
  SummingRing<500> testJointSums;

  Vector2<> balanceStepSize; // interpolated between balanceStepSize and its pedantic value

  Vector3<> expectedLeftToCom;
  Vector3<> expectedRightToCom;
  Vector3<> measuredLeftToCom;
  Vector3<> measuredRightToCom;
  StepSize stepOffset;

  StanceMonitor stance;

  PIDCorrector leftComCorrector[3];
  Vector3<> comCorrection;
  Vector3<> lastAnkleMid;

  double stepFactorTransition = 1.0;

  // Angles of joints first .. last - 1 from the engine's convention to the
  // body's: the calibration factor and the output sign; the legs through the
  // leg inverse kinematics' conversion.
  void toBodyConvention(JointValues& joints, int first, int last) const;
  // Joint generation: the steps of updateJointAngles.
  void balanceCom(float dt, Vector3<>& leftCom, Vector3<>& rightCom);
  void setHeadAndArms();
  RotationMatrix balancedBodyRotation(float dt);
  void fitCom(const Pose3D& left0, const Pose3D& right0, Pose3D& left, Pose3D& right);
  Vector3<> modelAnkleMid();
  void updateInputs();
  void updateBalanceStepSize();
  void runActiveCycle(WalkingEngineOutput& output);
  // A cycle that meets a singular matrix is skipped, said once per run of them.
  void runActiveCycleOrSkipIt(WalkingEngineOutput& output);
  void applyStepFactors(WalkingEngineOutput& output);
  void advanceStepFactorTransition(bool standing);
  // Each foot's forward distance from the centre of mass shrinks by its factor.
  void shortenSteps(double left, double right, WalkingEngineOutput& output);
  void runWalkTest();
  void driveWalkTest(const Pose2D& speed, double height);
  void reportWalkTest(const Pose2D& speed, double height);
  // The steps of updatePendulumPlayer.
  void plotObservation(const ObservedPendulumPlayer::Observation& o);
  void plotObservedStep();
  void endWalk();
  void handleParameterDebugging();
  void loadParameters();
  void readSwingRamps(); // the swing profiles of the configuration file into the record
  void bindPlayerKeys(int unum);
  void publishVector(Plot x, const Vector3<>& value);

  // Inputs of this cycle (mm, origin at the hip centre), besides the torso pose.
  Pose3D bodyPartPosesMm[RobotModel::numBodyParts]; // at the joints that move them: the feet at their ankles
  Vector3<> centerOfMassMm;
  Pose2D walkTestStartOdometry;
  SummingRing<500> testErrorSquares;
  SummingRing<500> testErrorLengths;
  // The last target stances, one per cycle.
  static constexpr int expectedStanceCapacity = 10;
  LegStance expectedStances[expectedStanceCapacity];
  int expectedStancesIndex = expectedStanceCapacity - 1; // of the newest; the first goes to slot 0
  int expectedStancesCount = 0;
  PIDCorrector rightComCorrector[3];
  PIDCorrector bodyRotationCorrector[2];
  double leftArmHardness = 1.0;
  double rightArmHardness = 1.0;
  RobotModel robotModel; // the engine's own kinematics, set up like FKModel
  RobotModel stepFactorModel;
  bool stepFactorModelReady = false;

  DebugModifyEntry* plots[numOfPlots] = {};
  DebugModifyEntry* parametersEntry = nullptr;
  DebugModifyEntry* qmaccEntry = nullptr;
  DebugModifyEntry* instableEntry = nullptr;
  DebugModifyEntry* errorXEntry = nullptr;
  DebugModifyEntry* requestedSpeedEntry = nullptr;
  DebugModifyEntry* currentSpeedEntry = nullptr;

  // Configuration handles; the per-player keys are bound once the player
  // number is known, the others at their first use.
  int boundUnum = -1;
  ConfigValue<double> walkRefXOverwrite;
  ConfigValue<double> leftStepFactor;
  ConfigValue<double> rightStepFactor;
  ConfigValue<double> transitionChangePerSecond;
  ConfigValue<double> transitionDelayInSeconds;
  ConfigValue<double> measuredComBiasX;
  ConfigValue<double> walkMoveRamp; // bound at init, read every cycle
  ConfigValue<double> walkLiftRamp;

  bool matrixFaultReported = false; // one line per run of failing cycles
  int reportedKickType = 0;         // the unusable kick type reported last; 0 after a usable request
};
