#pragma once

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/behavior2/FormationRLProgram.h"
#include "modules/behavior2/FormationWeightFiles.h"
#include "modules/behavior2/representations/FormationOutput.h"
#include "modules/behavior2/representations/FormationRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/UprightVec.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/Groundtruth.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(FormationRoleLearner)
  REQUIRES(FieldDimensions)
  REQUIRES(OtherRobots)
  REQUIRES(FrameInfo)   // scheduling only
  REQUIRES(PlayerInfo)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(FallState)
  REQUIRES(Groundtruth) // scheduling only
  REQUIRES(UprightVec)
  REQUIRES(Gamestate)
  REQUIRES(FormationOutput)
  PROVIDES(FormationRole)
END_MODULE

/**
 * Gives this player one position of the team formation (FormationOutput)
 * each cycle. Player 1 is the goalkeeper and goes for the ball ("GKSK") only
 * when no teammate gets there cheaper. Field players take fixed positions by
 * number before kick-off, in the opponent's kick-off, after goals and at game
 * over; otherwise the rules choose (the player cheapest to the striker spot
 * is "SK", the others are assigned greedily and settle by a vote over the
 * last 7 cycles), or an off-policy actor-critic agent learns (learning phase)
 * or plays (running phase) the choice among "nbRoles" positions 4, 5, ...
 *
 * The agent's weights are loaded once per process from
 * "formation/weights_<unum>_<mates>x<opponents>.OffPAC.critic" and ".actor.0"
 * and saved (learning phase only) just after 290 s and 590 s of game time, at
 * game over and when the module is destroyed.
 *
 * Configuration "FormationRoleLearner", read in init: "nbLearningTeamMates"
 * (5, 2..11), "nbObservableOpponents" (5, 0..11), "nbRoles" (12, 1..12),
 * "learningPhase" (true), "runningPhase" (false), "approximateTimeStep"
 * (100 cycles, at least 1). Values outside their range are reported and
 * brought into it, because the state vector is sized from them.
 *
 * Field coordinates, m, rad, own goal at negative x.
 */
class FormationRoleLearner : public FormationRoleLearnerBase
{
public:
  using Robot = OtherRobotsData::Robot;

  /**
   * Load and save marks of the whole program, in its shared state: the
   * weights are loaded at most once and saved at most once per window.
   */
  struct ProcessFlags
  {
    bool loaded = false;
    bool firstTimedSave = false;
    bool secondTimedSave = false;
    bool gameOverSave = false;
  };

  /** Position of a player number in the fixed set-play line-up; -1 for numbers outside 0..11. */
  static int positionByNumber(int playerNumber);

  ~FormationRoleLearner() override;

  void init() override;
  void execute() override;
  void update(FormationRole& formationRole) override;

  /** Cost of a robot taking the target `t` under the rules: distance, bearing and a lying penalty. */
  static double assignmentCost(const Robot& robot, const Vector2<>& t);
  /** Signed angle from a to b (rad): positive counter-clockwise; +pi/2 for a zero vector. */
  static double signedAngle(Vector2<> a, Vector2<> b);

  /** The learning agent; null unless the learning or running phase is configured. */
  const FormationRLProgram* agent() const { return program.get(); }

private:
  // Player numbers, positions and the play modes by which the update decides.
  void updateTeamTable();
  void updateMatesAndOpponents();
  int ownNumber() const;

  // Rules.
  int findStriker() const;
  int assignByRules();
  Vector2<> formationTarget(int position) const;

  // Learning and running.
  void trackClosestPlayers();
  void computeState();
  void learningStep(FormationRole& formationRole);
  void runningStep(FormationRole& formationRole);
  void addFrameReward();
  void updateRLTerminalProgram();
  void overrideStriker(FormationRole& formationRole);
  void startRewardSum(int role);

  // Weight files.
  void initFA();
  void stopFA();
  /** Saves under the player's number: the current one in a cycle, the one last seen at the end (the representations are gone then). */
  void saveWeights(int unum);
  /** Sets a mark of the program's ProcessFlags; whether it was set before. */
  bool setMark(bool ProcessFlags::*mark);
  void validateConfiguration();

  void fieldPlayerRole(FormationRole& formationRole, int playMode, int unum);
  void publishPose(FormationRole& formationRole);

  static constexpr int historyLength = 7;
  static constexpr int numPositions = FormationRole::numOfPositions;

  // Configuration, read in init.
  int nbLearningTeamMates = 5;
  int nbObservableOpponents = 5;
  int nbRoles = 12;
  bool learningPhase = true;
  bool runningPhase = false;
  long decisionInterval = 100; // cycles

  std::map<int, Robot> teamTable;
  Robot ownEntry;
  std::array<std::array<int, historyLength>, numPositions> assignmentHistory{};
  int historyIndex = 0;

  std::map<int, Robot> mateTable;
  std::map<int, Robot> opponentTable;
  std::vector<int> trackedPositions;
  std::vector<int> closestPlayers;
  std::vector<std::pair<float, Vector2<>>> opponentDistances; // reused: no allocation per cycle
  bool firstDecision = true;
  long cycleCounter = 0;
  double rewardSum = 0.0;
  Vector2<> lastBallPosition;
  int lastRole = FormationRole::SK;

  std::unique_ptr<FormationRLProgram> program;
  std::unique_ptr<FormationWeightFiles> weightFiles;
  int knownPlayerNumber = 0; // the own number once the server has named it (2 or more), else 0
};
