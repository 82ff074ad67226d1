#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/Module.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "framework/LazyConfigValue.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillRequest.h"

MODULE(SkillKick)
  REQUIRES(SkillRequest)
  REQUIRES(FrameInfo)
  REQUIRES(BallPercept)
  REQUIRES(BallPos)
  REQUIRES(RobotPose)
  REQUIRES(ForceData)
  REQUIRES(SkillKickParameters)
  USES(MotionSelection)
  PROVIDES(SkillKickOutput)
END_MODULE

/**
 * Skills 3, 4 and 5: kick the ball towards the request's kick target. Chooses
 * (with hysteresis) the kick of the requested kind that needs the least
 * turning, walks to its approach pose through the output's move-to request,
 * and once ball, foot, direction, timing and stepping phase are right stands
 * for the kick's waiting time and requests the kick motion for one cycle.
 *
 * A kick without a record in SkillKickParameters cannot be used: it is
 * skipped in the choice, and an explicit kick motion without a record gives
 * no kick (the robot stands). Each such kick is reported once.
 */
class SkillKick : public SkillKickBase
{
public:
  SkillKick();
  void init() override;
  void update(SkillKickOutput& output) override;

  /** Chooses `kick` among the kicks of the requested kind; leaves it 18 when none can be used. */
  void chooseKick();
  /** The pose from which the kick of these parameters sends the ball towards the kick target (field coordinates). */
  Pose2D computeApproachPose(const KickParameters& parameters) const;
  /** Advances the stance counters and tests whether the chosen kick can start now. */
  bool canStartKick();

  /** The chosen kick; MOTION_COUNT: none. */
  int chosenKick() const { return kick; }
  /** The kick motion requested last; MOTION_COUNT: none since init. */
  int lastIssuedKick() const { return issuedKick; }
  /** Last time (ms) motion control was selecting the kick requested last. */
  int lastKickActiveTime() const { return kickActiveTime; }
  /** Ball, foot, direction and stepping phase were right: the kick's waiting time runs. */
  bool isKickStarted() const { return kickStarted; }
  /** Low-pass of the ball-seen flag, 0 to 1. */
  double ballVisibility() const { return visibility; }

private:
  int lastSkill = 0;
  int kick = MotionId::MOTION_COUNT; // the chosen kick; MOTION_COUNT: none
  KickParameters kickParameters;     // a copy of the record of `kick`
  bool haveKickParameters = false;   // kickParameters holds a record
  int issuedKick = MotionId::MOTION_COUNT;
  int kickIssuedTime = 0;  // ms
  int kickActiveTime = 0;  // ms; last time motion control was selecting issuedKick
  bool kickStarted = false;
  int kickStartTime = 0;   // ms
  int rightStanceCounter = 0; // cycles since the last single support on the right foot
  int leftStanceCounter = 0;
  double visibility = 0.0; // low-pass of the ball-seen flag

  /** Follows the ball's visibility and whether motion control still plays the issued kick. */
  void trackKick(int now);
  /** Requests standing while the wait after a speed kick runs; true then. */
  bool standAfterSpeedKick(int now, SkillKickOutput& output);
  /** Sets `kick` (chosen or requested) and its parameters; no kick when it has none. */
  void selectKick(const SkillRequest& request, bool active);
  /** Starts the chosen kick when it can and issues it after its wait; true while it runs. */
  bool startKick(int now, const SkillRequest& request, SkillKickOutput& output);
  /** Walks to the chosen kick's approach pose, or passes the request's own walk on. */
  void approachBall(const SkillRequest& request, SkillKickOutput& output);
  /** The record of a kick number, or null when that kick is not enabled. */
  const KickParameters* findParameters(int kickNumber) const;
  /** Prints once per kick number that it cannot be used. */
  void reportMissing(int kickNumber);
  /** Prints once per skill id that none of its kicks can be used. */
  void reportNoKick(int skill);

  std::array<std::vector<int>, 6> kicksOfKind; // by skill id; only 3, 4 and 5 have kicks
  std::uint32_t reportedKicks = 0;  // bit per kick number
  std::uint32_t reportedSkills = 0; // bit per skill id

  // The motion selection, read without declaring it (null when the process has none).

  LazyConfigValue<int> msWaitAfterKick{"msWaitAfterKick", 500};
  LazyConfigValue<double> abortPerceptDist{"abortPerceptDist", 999.0};            // m
  LazyConfigValue<double> ignoreObstacleBallDist{"ignoreObstacleBallDist", 0.5}; // m
  LazyConfigValue<double> minBallVisibilityForKick{"minBallVisibilityForKick", 0.2};
  LazyConfigValue<int> minMillisecondsBetweenKickStarts{"minMillisecondsBetweenKickStarts", 500};
  LazyConfigValue<int> minMillisecondsBetweenKicks{"minMillisecondsBetweenKicks", 500};
  // Single support: the standing foot carries more, the other at most the
  // lower force (N). The simulated robot weighs about 45 N.
  LazyConfigValue<double> supportMinForce{"supportMinForce", 30.0};
  LazyConfigValue<double> swingMaxForce{"swingMaxForce", 10.0};
};
