#pragma once

#include <atomic>

#include "framework/Module.h"
#include "modules/behavior2/representations/BehaviorHelper.h"
#include "modules/body/representations/FallState.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/body/representations/Odometry.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/simulation/representations/JointId.h"
#include "tools/ikfast/naov4/NaoV4LeftLegIK.h"
#include "tools/ikfast/naov4/NaoV4RightLegIK.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/RobotPercept.h"

MODULE(Test)
  REQUIRES(FallState)
  REQUIRES(FieldDimensions)
  REQUIRES(Odometry)
  REQUIRES(FrameInfo)
  // Neither has a provider in this program; they come from another program
  // through "network" lines. Test runs without them, so that it can stand in
  // for the playing modules in the simulator.
  REQUIRES_IF_PROVIDED(ButtonState)
  USES(ForceData)        // without it the contact wait ends at once
  USES(JointCalibration) // the leg limits arrive when it exists
  PROVIDES(MotionRequest)
  PROVIDES(HeadMotionRequest)
  PROVIDES(SkillRequest)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(TeamOtherRobots)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(LocalRobotPose)
  PROVIDES(ActiveFoot)
END_MODULE

/**
 * Substitute provider: the module configuration names Test for exactly the
 * representations to replace, so a motion or a skill can be tried without
 * perception, localisation or behaviour. What it provides is constant or
 * driven by its configuration keys, the chest button, the first foot contact
 * and the clock.
 *
 * The motion request is a small demonstration: it stands while stopped (the
 * start state); a press and release of the chest button starts it (stand, or
 * the configured walk or special action, with the stand-up after a fall) and
 * the next one stops it again.
 */
class Test : public TestBase
{
public:
  Test();

  void init() override;
  void execute() override;

  void update(MotionRequest& motionRequest) override;
  void update(HeadMotionRequest& headMotionRequest) override;
  void update(SkillRequest& skillRequest) override;
  void update(OtherRobots& otherRobots) override;
  void update(LocalOtherRobots& localOtherRobots) override;
  void update(TeamOtherRobots& teamOtherRobots) override;
  void update(Gamestate& gamestate) override;
  void update(PlayerInfo& playerInfo) override;
  void update(LocalRobotPose& localRobotPose) override;
  void update(ActiveFoot& activeFoot) override;

  /**
   * The player number a host name gives: its fourth character when that is a
   * digit, else 2. Returns false for a name of three characters or fewer,
   * which is not worth a log line.
   */
  static bool playerNumberFromHostName(const char* hostName, int& playerNumber);

  /** Whether the leg solvers have their joint limits yet (JointCalibration existed in some cycle). */
  bool hasLegLimits() const { return legLimitsCopied; }
  const NaoV4LeftLegIK& getLeftLegIK() const { return leftLegIK; }
  const NaoV4RightLegIK& getRightLegIK() const { return rightLegIK; }

  // Run by the demonstration once per run, a little after 8.2 s; the trailing
  // "&" puts the speech in the background so the cycle goes on at once.
  static constexpr const char* greetingCommand =
    "say Hello, I am Nao three from the team  veltroons. we appreciate your support. &";

  // Shared by every instance and never reset by init: a second Test (or a
  // restarted one) continues the same demonstration and skips the contact wait.
  static std::atomic<unsigned> demoStartTime;   // FrameInfo ms when the demonstration last started running
  static std::atomic<bool> greetingSaid;        // the greeting of the current run was started
  static std::atomic<int> firstContactTime;     // FrameInfo ms of the first foot contact, -1: not yet

private:
  void toggleOnChestRelease(int now);
  void requestStandOrStandUp(MotionRequest& motionRequest) const;
  void requestConfiguredWalk(MotionRequest& motionRequest) const;
  void requestConfiguredSpecialAction(MotionRequest& motionRequest);
  void requestDemoStep(MotionRequest& motionRequest, int now);

  bool stopped = true;
  float previousChest = 0.f;  // chest button in the previous MotionRequest update: 1 pressed, 0 released
  bool buttonStateMissingReported = false;
  Pose2D trackedPose;         // advanced by odometry; rotation summed, never wrapped
  Pose2D lastOdometry;        // the odometry of the previous advance

  BehaviorHelper behaviorHelper;
  NaoV4LeftLegIK leftLegIK;   // receive the leg joint limits; not otherwise used here
  NaoV4RightLegIK rightLegIK;
  bool legLimitsCopied = false;

  ConfigValue<bool> walkRequest;
  ConfigValue<double> walkRequestX;
  ConfigValue<double> walkRequestY;
  ConfigValue<double> walkRequestR;
  ConfigValue<bool> specialActionRequest;
  ConfigValue<int> specialActionToUse;
  bool specialActionIdReported = false; // the bad id has been reported once
  ConfigValue<bool> gafacDemo;
  ConfigValue<bool> moveTo;
  ConfigValue<double> moveToX;
  ConfigValue<double> moveToY;
  ConfigValue<double> moveToR;
  ConfigValue<bool> dribble;
  ConfigValue<bool> getBall;
  ConfigValue<bool> robotPoseOdometryUpdates;
  ConfigValue<bool> fixedRobotPose;
  ConfigValue<double> fixedRobotPoseX;
  ConfigValue<double> fixedRobotPoseY;
  ConfigValue<double> fixedRobotPoseR;
};
