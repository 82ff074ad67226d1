#pragma once

#include <array>
#include <vector>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "framework/LazyConfigValue.h"
#include "modules/teamcom/representations/ReceivedBallPos.h"

MODULE(Formation)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerInfo)
  REQUIRES(RobotPose)
  REQUIRES(BallPos)
  REQUIRES(LocalBallPos)           // scheduling only
  REQUIRES_IF_PROVIDED(ReceivedBallPos) // scheduling only
  REQUIRES(OtherRobots)
  REQUIRES(LocalOtherRobots)       // scheduling only
  REQUIRES(BlockPosition)
  PROVIDES(PlayerRole)
END_MODULE

/**
 * Role assignment without negotiation: every player applies the same rules to
 * its own view of the team (BallPos, RobotPose, OtherRobots). The player that
 * reaches the ball at the lowest cost (walking distance, weighted by how far
 * its approach turns away from the way to the opponent goal) is the striker,
 * the configured goalie stays goalie, everyone else is a supporter and gets a
 * target: a forward spot at the far post, a blocking spot, a place in a line
 * across the field level with the ball, or a defender spot between ball and
 * own goal, by how many teammates are better placed for each.
 *
 * Field coordinates, m, own goal at negative x. Where the rules compare in
 * single precision, so does this code, so that players agree on ties.
 *
 * Configuration "Formation": "numberOfBlocker" (2) and
 * "numberOfStrikerSupporter" (3) read in init; "goalieJersey" (1),
 * "twoStrikers" (false), "strikerActsAsGoalieRadius" (0.0, m) and the
 * placement keys "supporter_*" and "defenders_*" read in the cycles that use
 * them.
 */
class Formation : public FormationBase
{
public:
  void init() override;
  void update(PlayerRole& playerRole) override;

  /**
   * Cost of the player at `a` reaching the ball `c` through the approach
   * point `b`: the distance, raised by up to 0.7 per radian that the approach
   * direction deviates from a direction that points away from the own goal
   * near the own goal line and straight at the opponent goal near the
   * opponent goal line. 0 when `a` is the approach point.
   */
  float ballApproachCost(const Vector2<>& a, const Vector2<>& b, const Vector2<>& c) const;

  /**
   * Where a player at `p` meets an opponent starting at `o` and running along
   * `v` (|v| is the opponent's speed relative to the player's): at most 5 m
   * along the ray; `o` itself when the player cannot get ahead of it.
   */
  Vector2<> interceptPoint(const Vector2<>& p, const Vector2<>& o, const Vector2<>& v) const;

  /** The supporter's target this cycle; updates the shared placement state. */
  Pose2D supporterPose();
  /** Teammates better placed than this player towards `target` (bonus for being level with the ball). */
  int countCloserTeammates(const Vector2<>& target) const;
  /** This player's position in the line of supporters level with the ball. */
  Vector2<> supporterLinePosition(const Vector2<>& ball);

  /**
   * Whether this player is closest to the ball by the role rules, on the team
   * views or (`ownViews`) on LocalOtherRobots and LocalBallPos; beaten by one
   * teammate it returns `resultForOneBetter`. Always false for `excludedNumber`.
   */
  bool isClosestToBall(int excludedNumber, bool ownViews, bool resultForOneBetter) const;
  bool inOwnPenaltyArea(const Vector2<>& point) const;
  /** Teammates other than player 1 strictly nearer to `target` than this player. */
  int countNearerTeammates(const Vector2<>& target) const;

  int getCurrentBlockers() const { return currentBlockers; }
  int getNumberOfStrikerSupporter() const { return numberOfStrikerSupporter; }

  /**
   * Hysteresis and drift state of the supporter placement. One record in the
   * program's shared state, used by every Formation (of any process): players
   * sharing a program share their side choices.
   */
  struct PlacementState
  {
    int forwardSide = -1;         // side of the far post for the forward spot: -1 or 1
    int lineSide = 0;             // shift of the supporter line: -1, 0 or 1
    bool defendersLeft = false;   // second and later defenders stand to positive y
    bool driftStarted = false;    // previousBallY holds a ball y
    double previousBallY = 0.0;   // m
    std::array<double, 200> drift{}; // ball y change per use, m
    int driftIndex = 199;         // last entry written
    int driftCount = 0;           // entries filled
    double driftSum = 0.0;        // m: lateral ball drift over the filled entries
  };

private:
  // Teammates that beat this player to the ball, counting twice one that is
  // very near it, by the rules of the role assignment. A player that went for
  // the ball in the last cycle of play (`holding`) is beaten only by a clearly
  // lower cost.
  int countBetterTeammates(const Vector2<>& ball, const Vector2<>& self,
                           const std::vector<OtherRobotsData::Robot>& teammates,
                           const std::vector<OtherRobotsData::Robot>& opponents, bool holding) const;
  void adaptBlockers(const Vector2<>& ball);
  Pose2D supporterPose(PlacementState& state);
  Vector2<> supporterLinePosition(const Vector2<>& ball, PlacementState& state);
  /** Fills the front list with the up to `slots` most forward players; returns how many it holds. */
  int fillFrontList(int slots);
  /** Adds the ball's lateral move to the drift window and lets the later defenders change side. */
  void trackBallDrift(double ballY, PlacementState& state);
  /** y (m) midway between the nearest teammates in the own penalty area on either side of self. */
  double penaltyAreaGapY(const Vector2<>& self);
  Pose2D defenderPose(const Vector2<>& ball, const Vector2<>& self, int k, PlacementState& state);
  Vector2<> linePosition(const Vector2<>& ball, int index, int side);

  /** Whether this player goes for the ball, given this cycle's comparison: in play, a change
   * must hold for `roleChangeCycles` cycles in a row before it takes effect; before play and
   * in its first cycle it takes effect at once. */
  bool settledClosestToBall(bool wasClosest, bool closestNow, bool playOn);

  int numberOfBlocker = 2;
  int numberOfStrikerSupporter = 3;
  int currentBlockers = 2;
  int changePendingCycles = 0; // cycles in a row in which the comparison differed from the role held
  bool playedLastCycle = false;

  // The front list of the supporter line: the most forward players, sized in init.
  struct Slot
  {
    int number;
    Vector2<> position;
  };
  std::vector<Slot> frontList;

  LazyConfigValue<int> goalieJersey{"goalieJersey", 1};
  LazyConfigValue<bool> twoStrikers{"twoStrikers", false};
  LazyConfigValue<double> strikerActsAsGoalieRadius{"strikerActsAsGoalieRadius", 0.0}; // m
  LazyConfigValue<double> oppGoalMinDist{"supporter_oppGoalMinDist", 1.5};              // m
  LazyConfigValue<double> centerPosOffsetX{"supporter_centerPosOffsetX", -1.5};         // m
  LazyConfigValue<double> sidePosDistY{"supporter_sidePosDistY", 2.0};                  // m
  LazyConfigValue<double> startBallDist{"defenders_startBallDist", 3.0};                // m
  LazyConfigValue<double> sideChangeThreshold{"defenders_sideChangeThreshold", 1.5};    // m of drift
  LazyConfigValue<int> playersToSide{"defenders_playersToSide", 8};
  LazyConfigValue<double> borderDistX{"defenders_borderDistX", 0.5};                    // m
  LazyConfigValue<double> borderDistY{"defenders_borderDistY", 2.0};                    // m
};
