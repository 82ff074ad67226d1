#pragma once

#include "framework/Module.h"
#include "modules/behavior2/representations/BeforeKickOffOutput.h"
#include "modules/behavior2/representations/FormationRole.h"
#include "modules/behavior2/representations/FreekickOppOutput.h"
#include "modules/behavior2/representations/GoalkickOppOutput.h"
#include "modules/behavior2/representations/GoalkickOwnOutput.h"
#include "modules/behavior2/representations/KickOffOwnOutput.h"
#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FallState.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/simulation/representations/Gamestate.h"
#include "framework/LazyConfigValue.h"

MODULE(FormationRoleToLegacyRole)
  REQUIRES(FormationRole)
  REQUIRES(RobotPose)
  REQUIRES(Gamestate)
  PROVIDES(PlayerRole)
  PROVIDES(BeforeKickOffOutput)
  PROVIDES(FreekickOppOutput)
  PROVIDES(GoalkickOppOutput)
  PROVIDES(GoalkickOwnOutput)
  PROVIDES(KickOffOwnOutput)
END_MODULE

/**
 * Lets the role behaviours play on a learned formation position: the two
 * goalkeeper positions become the goalie, "SK" the striker and every other
 * position a supporter at the position's pose. Before the kick-off and after
 * goals the player is beamed onto its position; in the own kick-off "SK"
 * walks straight to a kick pose next to the centre spot and plays a kick
 * special action from there. The opponents' free kick and both goal kicks
 * stay with the role behaviours. Stateless.
 *
 * Configuration "FormationRoleToLegacyRole", read in the own kick-off cycles
 * of "SK": "kickpose.x" (-0.05 m), "kickpose.y" (-0.2 m), "kickpose.rotation"
 * (0, whole radians), "theshold_translation" (0.01 m), "theshold_rotation"
 * (0.01 rad), "kick_special_action" (3, kick_right).
 */
class FormationRoleToLegacyRole : public FormationRoleToLegacyRoleBase
{
public:
  void update(PlayerRole& playerRole) override;
  void update(BeforeKickOffOutput& output) override;
  void update(FreekickOppOutput& output) override;
  void update(GoalkickOppOutput& output) override;
  void update(GoalkickOwnOutput& output) override;
  void update(KickOffOwnOutput& output) override;

  /** Before the kick-off a player farther than this (m) from its position ... */
  static constexpr double beamDistance = 0.1;
  /** ... or turned away from it by more than this (rad) is beamed onto it. */
  static constexpr double beamAngle = 0.2;

private:
  LazyConfigValue<double> kickPoseX{"kickpose.x", -0.05};
  LazyConfigValue<double> kickPoseY{"kickpose.y", -0.2};
  LazyConfigValue<int> kickPoseRotation{"kickpose.rotation", 0};
  LazyConfigValue<double> thresholdTranslation{"theshold_translation", 0.01};
  LazyConfigValue<double> thresholdRotation{"theshold_rotation", 0.01};
  LazyConfigValue<int> kickSpecialAction{"kick_special_action", 3};
};
