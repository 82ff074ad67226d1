#pragma once

#include <memory>
#include <vector>

#include "framework/Module.h"
#include "math/Range.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/GroundContactState.h"
#include "modules/body/representations/Odometry.h"
#include "modules/body/representations/TorsoAngles.h"
#include "modules/body/representations/TorsoPose.h"
#include "modules/modeling/SelfLocator/PlacementTimer.h"
#include "modules/modeling/SelfLocator/PoseCalculatorParticleHistory.h"
#include "modules/modeling/SelfLocator/Sample.h"
#include "modules/modeling/SelfLocator/SampleTemplateGenerator.h"
#include "modules/modeling/SelfLocator/SelfLocatorParameters.h"
#include "modules/modeling/SelfLocator/SensorModel.h"
#include "modules/modeling/representations/CameraMatrices.h"
#include "modules/modeling/representations/InvalidLines.h"
#include "modules/modeling/representations/LinePercept.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/modeling/representations/RobotPoseMisc.h"
#include "modules/modeling/representations/SideModel.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/GoalPercept.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/teamcom/representations/GoalieBallPos.h"

// InvalidLines, CameraMatrices and TorsoPose are not read; they only place
// the module after their providers (the first two arrive from the camera
// side's program). PlayerRole, GoalieBallPos and LocalBallPos are read by
// name: their providers run later and consume this module's pose.
MODULE(AugmentedSelfLocator2)
  REQUIRES(FieldDimensions)
  REQUIRES(GoalPercept)
  REQUIRES(LinePercept)
  REQUIRES(Gamestate)
  REQUIRES(Odometry)
  REQUIRES(PlayerInfo)
  REQUIRES(GroundContactState)
  REQUIRES(FrameInfo)
  REQUIRES(FallState)
  REQUIRES(TorsoAngles)
  REQUIRES(SideModel)
  USES(PlayerRole)
  USES(GoalieBallPos)
  USES(LocalBallPos)
  PROVIDES(RobotPose)
  PROVIDES(LocalRobotPose)
  PROVIDES(RobotPoseMisc)
END_MODULE

/**
 * Augmented Monte-Carlo localisation on camera field features: goal posts,
 * the centre circle, line crossings and field lines. The particles follow
 * odometry with bounded uniform noise, are weighed by the observation models,
 * and are resampled with a weight floor; the share of particles injected from
 * seen goal-post pairs grows as the fast average of the weights falls below
 * the slow one. Placements by game state and role, and mirroring on the side
 * vote and on the goalie's ball report, handle the symmetric field.
 *
 * Field coordinates of the own team (m, rad), own goal at negative x.
 */
class AugmentedSelfLocator2 : public AugmentedSelfLocator2Base
{
public:
  // The pose calculator indexes particles with a 16-bit number.
  static constexpr int maxParticles = 32767;

  AugmentedSelfLocator2();
  ~AugmentedSelfLocator2() override;

  void init() override;
  void execute() override;
  void update(RobotPose& robotPose) override;
  void update(LocalRobotPose& localRobotPose) override;
  void update(RobotPoseMisc& robotPoseMisc) override;

private:
  struct Observation
  {
    int type;  // ObservationType
    int index; // into the percept's list
  };

  bool checkUsedPresent();
  void createSensorModels();

  // The cycle.
  void applyMotionModel();
  void applyObservations();
  void collectObservations();
  void fillObservations();
  void updateWeightAverages();
  void resampleAndEstimate();
  void resample();
  void injectSample(int k);
  void clamp(Sample& sample) const;

  // Placement and mirroring.
  void resetAndMirror();
  void placeSamples(PlacementKind kind);
  void placeOnSideLine(Sample& sample, bool leftSide) const;
  void placeInOwnHalf(Sample& sample, bool goalie) const;
  void placeAfterPenalty(Sample& sample) const;
  void checkSide(Sample& sample) const;
  void mirrorOnGoalieBall();
  bool goalieAndMeQualifies() const;
  static void mirror(Sample& sample);

  int playMode() const { return getGamestate()->playmodeInt; }
  bool contact() const { return getGroundContactState()->contact; }

  SelfLocatorParameters parameters;
  std::unique_ptr<SampleSet> samples;
  std::vector<std::unique_ptr<SensorModel>> sensorModels;
  std::unique_ptr<PlacementTimer> placementTimer;
  std::unique_ptr<SampleTemplateGenerator> templateGenerator;
  std::unique_ptr<PoseCalculatorParticleHistory> poseCalculator;
  Range<double> fieldBoundsX, fieldBoundsY; // field plus border strip

  double slowWeighting = 0.0;
  double fastWeighting = 0.0;
  double averageWeighting = 0.0;
  double totalWeight = 0.0;
  bool filterRunning = false;
  RobotPoseData estimate;
  Pose2D lastOdometry;
  int goalieAndMeCounter = 0;

  std::vector<Observation> observations;
  std::vector<Observation> lineObservations;
  std::vector<int> modelIndices;

  bool createdDebugger = false;

  DebugModifyEntry* alphaSlowEntry;
  DebugModifyEntry* alphaFastEntry;
  DebugModifyEntry* slowWeightingEntry;
  DebugModifyEntry* fastWeightingEntry;
  DebugModifyEntry* averageWeightingEntry;
  DebugModifyEntry* resampledEntry;
};
