#pragma once

#include <array>

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/behavior2/representations/BeforeKickOffOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"

MODULE(BeforeKickOff)
  REQUIRES(FallState)
  REQUIRES(FieldDimensions)
  REQUIRES(Gamestate)
  REQUIRES(PlayerInfo)
  REQUIRES(PlayerRole)
  REQUIRES(RobotPose)
  PROVIDES(BeforeKickOffOutput)
END_MODULE

/**
 * Puts every player on its kick-off spot: before the kick-off, after a goal
 * and, for all but the striker, during the own kick-off the robot stands and
 * is beamed there until it stands on it; during the opponent's kick-off it
 * walks there.
 *
 * Configuration "BeforeKickOff": "kickOffPos_<k>_x" and "kickOffPos_<k>_y"
 * for k = player number clamped to 0..11, in units of half the field length
 * and half the field width (default x = number / 20 - 0.9, y = 0: a row on the
 * x axis in the own half).
 */
class BeforeKickOff : public BeforeKickOffBase
{
public:
  BeforeKickOff();
  void update(BeforeKickOffOutput& output) override;

  /** The spot needs the robot within this distance (m) ... */
  static constexpr double spotDistance = 0.1;
  /** ... and this heading error (rad), both strictly. */
  static constexpr double spotAngle = 0.2;

private:
  /** The play mode places this player (the striker takes the own kick-off instead). */
  bool placesPlayer(int playMode) const;
  /** The player number's configured spot (field, m), its keys bound at the first use. */
  Pose2D kickOffSpot();
  /** After the opponent's kick-off the ball is in play: walk to the spot, or stand on it. */
  void walkToSpot(const Pose2D& spot, bool atSpot, SkillRequest& request) const;

  static constexpr int numOfKeys = 12;
  using Key = std::array<char, 24>;
  std::array<Key, numOfKeys> xKeys;
  std::array<Key, numOfKeys> yKeys;
  // Bound at the first active cycle of each player number.
  std::array<ConfigValue<double>, numOfKeys> xValues;
  std::array<ConfigValue<double>, numOfKeys> yValues;

  BehaviorHelper behaviorHelper;
};
