#pragma once

#include <memory>
#include <string>

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"
#include "modules/skills/representations/SkillRequest.h"
#include "tools/monitor/MonitorConnectionPlugin.h"

class MonitorConnection;

class ParamOpt;

MODULE(SkillKickPSO)
  REQUIRES(SimsparkInfo)
  REQUIRES(FrameInfo)
  REQUIRES(PlayerInfo)
  REQUIRES(Gamestate)
  REQUIRES(Groundtruth)
  REQUIRES(FallState)
  REQUIRES(BallPos)
  USES(KickMotionOutput)
  USES(SpecialActionsOutput)
  PROVIDES(SkillRequest)
  PROVIDES(BeamRequest)
  PROVIDES(SkillKickParameters)
END_MODULE

/**
 * Tunes how the kick skill approaches the ball and triggers one kick, in the
 * simulator: robot and ball are placed through the monitor port, the skill
 * kicks towards (10, 0) with the parameters under test (this module provides
 * SkillKickParameters meanwhile), and every kick is measured from ground
 * truth. Phases: the stored parameters, the optimisation (CMA-ES or the
 * remote optimiser), the optimiser's mean, its best candidate; the better of
 * the last two is written to the kick parameter file when it beats the stored
 * one, and the program stops.
 */
class SkillKickPSO : public SkillKickPSOBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  static constexpr int numOfKickTypes = 6;
  static constexpr int numOfParameters = 8;

  SkillKickPSO();
  ~SkillKickPSO() override;

  void init() override;
  void execute() override;

  void update(SkillRequest& skillRequest) override;
  void update(BeamRequest& beamRequest) override;
  void update(SkillKickParameters& skillKickParameters) override;

private:
  struct Statistics
  {
    int n = 0;
    double sumScore = 0.0, minDist = 0.0, sumDist = 0.0, sumHeight = 0.0, sumErr = 0.0, sumErr2 = 0.0;
    double sumDuration = 0.0; // ms
    Vector2<> sumDir;
  };
  struct Results
  {
    double fitness = 0.0, dist = 0.0, height = 0.0, spread = 0.0, duration = 0.0;
  };

  int kickNumber() const;
  int robotType() const;
  bool kicking();
  void advanceTrial(int now);
  bool placed() const;
  void nudgeBall(int now);
  void evaluateKick();
  double fitness(double dist, double spread, double meanDir) const;
  void phaseStep(double fitness, double spread);
  Results results(double fitness, double spread) const;
  void logResults(const char* what, const Results& r);
  std::string progressLine(double best, const Results& r) const;
  void appendExperimentLog(const std::string& text) const;
  void optimisationStep(const Results& r);
  void finish(const Results& best);
  Pose2D startPoseFor(int k) const;
  void applyVector(const double* x);
  void createOptimiser();
  void loadParams();
  void saveParams();
  void resetStatistics() { statistics = Statistics(); }

  int kickType = 0;
  bool kickTypeKnown = true;
  bool angleCounts = false;
  KickParameters params;
  Pose2D startPose;
  int trialState = 0;
  int stateTime = 0, kickStart = 0, kickDuration = 0;
  int initTime = 0, lastPlacement = -100000, lastNudge = 0;
  int phase = 0;
  std::unique_ptr<ParamOpt> optimiser;
  int populationSize = 0, minKicks = 0, maxKicks = 0, finalKicks = 0, itersBeforeStop = 0;
  Statistics statistics;
  double maxBallHeight = 0.0;
  Vector2<> lastBall;
  int totalKicks = 0, evaluations = 0, generation = 0, lastImprovement = 0;
  int kicksNeeded = 0;
  double minFitness = 100.0, maxFitness = -100.0;
  Results prev, mean;
  int wallStart = 0;
  double simStart = 0.0;
  BehaviorHelper behaviorHelper;

  ConfigValue<bool> noWaitBeforeKick;
  ConfigValue<double> maxDist;
  ConfigValue<bool> useDistMin;
  ConfigValue<bool> useHeight;
  ConfigValue<bool> useTime;

};
