#pragma once

#include <array>
#include <utility>

#include "framework/Module.h"
#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/behavior2/representations/BlockPosition.h"
#include "modules/behavior2/representations/FormationOutput.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(SoccerFormation)
  REQUIRES(BallPos)
  REQUIRES(OtherRobots)
  REQUIRES(RobotPose)
  REQUIRES(Gamestate)
  REQUIRES(PlayerInfo)
  REQUIRES(BlockPosition)
  REQUIRES(FieldDimensions)
  PROVIDES(FormationOutput)
END_MODULE

/**
 * The target pose of every formation position of the own team, for the
 * formation role learner. The positions follow a target point (the ball, or
 * the centre spot while a kick-off is pending): fixed offsets ahead and
 * beside it, a zig-zag chain of defenders towards the own goal, the
 * goalkeeper's positions from the goalkeeper's pose, and one position on the
 * blocking spot when there is one. A position placed through makePosition
 * stays on the field and is moved aside (and marked displaced) when a
 * teammate already stands on it. Field coordinates, m, own goal at negative x.
 */
class SoccerFormation : public SoccerFormationBase
{
public:
  void update(FormationOutput& output) override;

  /** The displaced value of a position that had to be moved off a teammate. */
  static constexpr double displacedMark = 2.0;
  /** A teammate nearer than this (m) to a position pushes the position aside. */
  static constexpr double occupiedRadius = 0.5;
  /** A teammate nearer than this (m) to a candidate rules the candidate out. */
  static constexpr double candidateBlockedRadius = 0.25;

  /** Up to six places a position can move to when a teammate stands on it. */
  struct Candidates
  {
    std::array<Pose2D, 6> poses;
    int count = 0;
  };

  /** The free places around a pose, in the order they are preferred on equal distance. */
  Candidates getFreeCandidates(const Pose2D& pose) const;
  /** The pose, or the nearest free candidate when a teammate stands on it; the flag tells which. */
  std::pair<Pose2D, bool> avoidTeammates(const Pose2D& pose) const;
  /** Limits a position to the field, moves it off teammates and marks it when moved. */
  std::pair<int, Pose2D> makePosition(FormationOutput& output, int id, double rotation, double x, double y) const;

private:
  bool isKickOffSituation() const;
  void computePositions(FormationOutput& output);
  void setGoaliePositions(FormationOutput& output) const;
  void setOOAndSKPositions(FormationOutput& output, const Vector2<>& t) const;
  void setDefenderChain(FormationOutput& output, const Vector2<>& t) const;
  /** The middle of the gap between the teammates in the own penalty area on either side of this robot. */
  double penaltyAreaGapMiddle() const;
  void place(FormationOutput& output, int id, double rotation, double x, double y) const;
  double clampX(double x) const;
  double clampY(double y) const;
  bool isOtherTeammateWithin(const Vector2<>& point, double radius) const;

  Vector2<> target; // m, field: the point the formation follows
};
