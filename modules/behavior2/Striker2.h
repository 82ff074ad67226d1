#pragma once


#include "framework/Module.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/ParameterExploration.h"
#include "modules/behavior2/representations/OppInfo.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/behavior2/representations/StrikerOutput.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "framework/LazyConfigValue.h"

MODULE(Striker2)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerRole)
  REQUIRES(FrameInfo)
  REQUIRES(FallState)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(LocalOtherRobots)
  REQUIRES(OtherRobots)
  REQUIRES(OppInfo)
  PROVIDES(StrikerOutput)
END_MODULE

/**
 * The striker role with strong kick, kick, panic kick, blocking and
 * dribbling. Active whenever the role is striker; its hysteresis states follow
 * the game also while another role is played. The block distance is explored
 * at random and the outcomes of blocks and strong kicks are appended to
 * "exploration.log" when that file exists at start.
 *
 * Decisions (StrikerOutput::decision): 1 strong kick at the goal, 2 kick to
 * the aim point, 3 panic kick past the opponent at the ball, 4 block, 5
 * dribble; 0 while inactive, standing up or walking after the own kick-off.
 */
class Striker2 : public Striker2Base
{
public:
  enum Decision
  {
    noDecision = 0,
    strongKick = 1,
    kick = 2,
    panicKick = 3,
    block = 4,
    dribble = 5
  };

  void init() override;
  void update(StrikerOutput& output) override;

  /** Where the ball should go: into the goal, or a clearing point when the robot is near its own goal. */
  Vector2<> getKickTarget() const;
  /**
   * The opponent (of the robot's own view) nearest to the ball among those not
   * much farther from the target than the robot; a robot at (20, 20) when none.
   */
  OtherRobotsData::Robot getClosestOpponent(const Vector2<>& target) const;

  /** Milliseconds as an int: not a number and values beyond the int range are clamped. */
  static int toIntMilliseconds(double milliseconds);

  // State, public for tests.
  BehaviorHelper behaviorHelper;
  bool strongKickActive = false;
  bool kickActive = false;
  bool panicKickActive = false;
  bool blockActive = false;
  Vector2<> strongKickBallStart; // m, field
  int strongKickStartTime = 0;   // ms; 0 when a play mode started it
  int strongKickEndTime = 0;     // ms
  bool strongKickResultPending = false;
  int strongKickOppTime = 0;     // ms, the opponents' time to the ball when the strong kick started
  ParameterExploration strongKickExploration;
  Vector2<> goalKickTarget;      // m, field; frozen while the robot is at the ball
  ParameterExploration blockExploration;
  bool wasBlocking = false;
  Vector2<> blockBallStart;      // m, field
  bool blockBallReached = false;
  Vector2<> ballRestAt;          // m, field: where the ball was last seen to move to
  int ballRestSince = -1;        // ms; -1 before the first cycle

  /** Side choices shared by every Striker2 of the program (a record of the shared state). */
  struct SideChoice
  {
    static constexpr int unknownSide = -1;
    static constexpr int leftOfOpponent = 0;
    static constexpr int rightOfOpponent = 1;
    int goalSide = unknownSide; // where the robot aims beside the opponent
    int dribbleSide = 0;        // dribble rotation: -1, 0 or 1
  };

private:
  /** What one cycle's choices are made from (field frame). */
  struct Situation
  {
    int now = 0;                 // ms
    Vector2<> ball;              // m
    double ballDistance = 0.0;   // m, robot to ball
    double oppTimeToBall = 0.0;  // ms
    int teammatesAhead = 0;      // teammates well ahead of the ball
    Vector2<> target;            // m, where the ball should go
    Vector2<> opponent;          // m, the opponent nearest to the ball
    double ballToOpponent = 0.0; // m
    float alpha = 0.f;           // rad, between the kicking line and the opponent, seen from the ball
    float lateral = 0.f;         // m, the opponent's distance from the kicking line
    float ballToTarget = 0.f;    // m
  };

  /** The aim into the goal beside the opponent. */
  struct GoalAim
  {
    Vector2<> point;         // m, field
    double halfWidth = 0.0;  // rad, half the free angle around the aim
  };

  bool runAfterOwnKickOff(int now, SkillRequest& request) const;
  Situation observe(int now) const;
  GoalAim aimBesideOpponent(const Situation& s) const;
  static int nextGoalSide(int side, double leftGap, double rightGap);
  Vector2<> dribbleTarget(const Situation& s) const;
  void updatePenaltyStrongKick(const Situation& s, const Vector2<>& aimPoint);
  bool strongKickAffordable(const Situation& s) const;
  bool strongKickContinues(const Situation& s) const;
  void updateGameStrongKick(const Situation& s, const Vector2<>& aimPoint);
  void updateKickAndPanicKick(const Situation& s);
  Vector2<> blockPosition(const Situation& s);
  void updateBlock(const Situation& s, bool active);
  void recordBlockOutcome(const Situation& s);
  void requestStrongKick(const Situation& s, double halfWidth, SkillRequest& request);
  void requestDecision(const Situation& s, const GoalAim& aim, const Vector2<>& dribbleTo, StrikerOutput& output);

  LazyConfigValue<bool> penaltyMode{"penaltymode", false};
};
