#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/body/representations/FallState.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motionlearn/representations/GeneratedSpecialAction.h"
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

MODULE(SpecialActionOpt)
  REQUIRES(SimsparkInfo)
  REQUIRES(FrameInfo)
  REQUIRES(Gamestate)
  REQUIRES(PlayerInfo)
  REQUIRES(Groundtruth)
  REQUIRES(FallState)
  REQUIRES(SkillKickParameters)
  USES(SpecialActionsOutput)
  PROVIDES(SkillRequest)
  PROVIDES(GeneratedSpecialAction)
  PROVIDES(BeamRequest)
END_MODULE

/**
 * Measures one keyframe motion (a stand-up or a kick) read from the seed file
 * "seedfile": publishes it as GeneratedSpecialAction, plays it "reps" times in
 * the simulator, and prints one result line with a weighted cost from the
 * duration, the uprightness afterwards and, for a kick, the ball's flight;
 * then the program ends in order (status 0). A seed file that cannot be read
 * ends the run with status 1.
 */
class SpecialActionOpt : public SpecialActionOptBase
{
  /** The program's monitor connection (places robots and the ball), as published when the module was made. */
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  static constexpr int valuesPerKeyframe = 21;
  static constexpr int maxValues = 30 * valuesPerKeyframe;

  enum Motion : int
  {
    kick = 0,
    front = 1,
    other = 2
  };

  SpecialActionOpt();
  ~SpecialActionOpt() override;

  void init() override;
  void execute() override;

  void update(SkillRequest& skillRequest) override;
  void update(GeneratedSpecialAction& generatedSpecialAction) override;
  void update(BeamRequest& beamRequest) override;

  // Reads up to maxValues numbers; a token starting with "#" ends its line.
  // False when the file cannot be opened.
  static bool readSeed(const std::string& path, std::vector<double>& values);
  static Motion motionOf(const std::string& seedName);

private:
  int robotType() const;
  void advanceState(int now);
  void endTrial();
  void endMeasurement();
  void computePlacement();
  void fail(const std::string& message);
  bool loadSeed(const std::string& seedName);
  void createOptimiser(bool useClopt, int d, std::vector<double>& start, std::vector<double>& steps);
  void appendRunHeader(const std::string& seedName, int d, bool useClopt);

  Motion motion = other;
  bool useSkillKick = false;
  bool useMonitorCommands = false;
  bool finished = false;
  Pose2D placement;         // without the lane offset
  Pose2D placementNow;      // this cycle's, with the lane offset
  Vector2<> ballPlacement;  // with the lane offset
  Vector2<> ballNoise;      // m, drawn while placing
  int trialState = 0;
  int stateTime = 0;
  Vector2<> lastBall;
  std::unique_ptr<ParamOpt> optimiser;
  std::vector<double> candidate;
  std::vector<double> seed;
  int n = 0;
  int trials = 0, reps = 0;
  int generation = 0, evaluations = -1;
  double bestCost = 0.0;
  int motionDuration = 0;
  double cost = 0.0, upSum = 0.0, distSum = 0.0, heightSum = 0.0, travelSum = 0.0, angleSum = 0.0;
  bool generate = true;
  double maxBallHeight = 0.0, ballTravel = 0.0;
  int falls = 0;
  int initTime = 0, lastPlacement = 0;
  double ballPosNoise = 0.0;
  bool missingKickReported = false;
  std::string resultFile;
  BehaviorHelper behaviorHelper;

  ConfigValue<double> upErrorFactor;
  ConfigValue<double> weightKickHeight;
  ConfigValue<double> weightKickDistance;
  ConfigValue<double> weightKickAngleStdv;
  ConfigValue<double> weightTime;

};
