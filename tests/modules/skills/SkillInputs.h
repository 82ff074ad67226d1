#pragma once

// What the skill layer's tests feed their modules (ModuleHarness::set): one
// record the fixture keeps, so that a test can fill it before its harness is
// made and carry it into the next harness.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/modeling/representations/BallPos.h"
#include "modules/modeling/representations/LocalBallPos.h"
#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/modeling/representations/RobotPose.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "modules/simulation/representations/BallPercept.h"
#include "modules/simulation/representations/ForceData.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SafeWalkDirection.h"
#include "modules/skills/representations/SkillDribbleOutput.h"
#include "modules/skills/representations/SkillGetBallOutput.h"
#include "modules/skills/representations/SkillKickOutput.h"
#include "modules/skills/representations/SkillMoveToPosOutput.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/walk/representations/WalkCorrection.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"

namespace skillstest
{
/** The inputs of the skill layer, at first: the simulator field (30 m x 20 m), play on, 10 s, the robot at the centre facing the opponent goal. */
struct Inputs
{
  Inputs();

  /** Sets both ball representations (and the percept) to a field position, as seen from the current robot pose. */
  void setBall(double x, double y);

  template <class R>
  R& get()
  {
    return std::get<R&>(std::tie(robotPose, ballPos, localBallPos, otherRobots, localOtherRobots, frameInfo,
                                 ballPercept, forceData, skillKickParameters, fieldDimensions, gamestate, playerInfo,
                                 playerRole, skillRequest, safeWalkDirection, skillMoveToPosOutput, skillGetBallOutput,
                                 skillKickOutput, skillDribbleOutput, walkingEngineOutput, motionSelection,
                                 walkCorrection, activeFoot));
  }

  RobotPose robotPose;
  BallPos ballPos;
  LocalBallPos localBallPos;
  OtherRobots otherRobots;
  LocalOtherRobots localOtherRobots;
  FrameInfo frameInfo;
  BallPercept ballPercept;
  ForceData forceData;
  SkillKickParameters skillKickParameters;
  FieldDimensions fieldDimensions;
  Gamestate gamestate;
  PlayerInfo playerInfo;
  PlayerRole playerRole;
  SkillRequest skillRequest;
  SafeWalkDirection safeWalkDirection;
  SkillMoveToPosOutput skillMoveToPosOutput;
  SkillGetBallOutput skillGetBallOutput;
  SkillKickOutput skillKickOutput;
  SkillDribbleOutput skillDribbleOutput;
  WalkingEngineOutput walkingEngineOutput;
  MotionSelection motionSelection;
  WalkCorrection walkCorrection;
  ActiveFoot activeFoot;
};

/** A standing robot at a field position. */
using testsupport::robotAt;

/**
 * The modules under test fed from a record the test keeps: a representation
 * named in feed() is set from the record then and again before every run of
 * cycles, so what the test changes in the record reaches the next cycle (as
 * when the record's owner provided it).
 */
class SkillHarness : public testsupport::ModuleHarness
{
public:
  /** The module under test with the representation it provides, e.g. "SkillKick SkillKickOutput". */
  SkillHarness(Inputs& inputs, const std::string& moduleLine);

  /** Feeds the record's value of each of Rs from now on; call before init. */
  template <class... Rs>
  SkillHarness& feed()
  {
    (refreshes.push_back([this] { set(inputs.get<Rs>()); }), ...);
    refresh();
    return *this;
  }

  /** ModuleHarness::runCycles with the record's current values fed. */
  void runCycles(int count, const std::string& process = "");

private:
  void refresh();

  Inputs& inputs;
  std::vector<std::function<void()>> refreshes;
};
} // namespace skillstest
