/*
 * Passes values prepared by a test to the skill layer through the module framework. The test
 * writes to the record behind inputs(), and each update() overload copies the matching field into
 * the representation it is given. The record is shared across the process, so values carry over
 * into the next test unless reset() is called first. Changes must be made before the cycle that is
 * meant to see them.
 */
#pragma once

// A stand-in provider for every input of the skill layer, fed from one record
// that a test fills before it runs cycles. Select it per representation in the
// module configuration, e.g. "SkillsTestInputs RobotPose".

#include <string>
#include <vector>

#include "SkillInputs.h"
#include "framework/Module.h"

namespace skillstest
{
/** The record the stand-in publishes. */
Inputs& inputs();
/** Fresh inputs. */
void reset();

/** A module configuration "[main]" with these lines. */
std::string processConfig(const std::vector<std::string>& lines);

/** Sets both ball representations (and the percept) of the record. */
void setBall(double x, double y);
} // namespace skillstest

// Each representation listed here has its own update() overload in the class below, so a new entry
// needs a list line, an overload and a field in Inputs. The list names no required
// representations: the values come from the record alone.
MODULE(SkillsTestInputs)
  PROVIDES(RobotPose)
  PROVIDES(BallPos)
  PROVIDES(LocalBallPos)
  PROVIDES(OtherRobots)
  PROVIDES(LocalOtherRobots)
  PROVIDES(FrameInfo)
  PROVIDES(BallPercept)
  PROVIDES(ForceData)
  PROVIDES(SkillKickParameters)
  PROVIDES(FieldDimensions)
  PROVIDES(Gamestate)
  PROVIDES(PlayerInfo)
  PROVIDES(PlayerRole)
  PROVIDES(SkillRequest)
  PROVIDES(SafeWalkDirection)
  PROVIDES(SkillMoveToPosOutput)
  PROVIDES(SkillGetBallOutput)
  PROVIDES(SkillKickOutput)
  PROVIDES(SkillDribbleOutput)
  PROVIDES(WalkingEngineOutput)
  PROVIDES(MotionSelection)
  PROVIDES(WalkCorrection)
  PROVIDES(ActiveFoot)
END_MODULE

class SkillsTestInputs : public SkillsTestInputsBase
{
public:
  void update(RobotPose& r) override { r = skillstest::inputs().robotPose; }
  // The ball is held in separate fields. Writing one of them directly leaves the others as they
  // were, which setBall() avoids by setting them together.
  void update(BallPos& r) override { r = skillstest::inputs().ballPos; }
  void update(LocalBallPos& r) override { r = skillstest::inputs().localBallPos; }
  void update(OtherRobots& r) override { r = skillstest::inputs().otherRobots; }
  void update(LocalOtherRobots& r) override { r = skillstest::inputs().localOtherRobots; }
  // Copied as it stands: nothing here advances the frame, so a test that needs time to pass must
  // change frameInfo between cycles.
  void update(FrameInfo& r) override { r = skillstest::inputs().frameInfo; }
  void update(BallPercept& r) override { r = skillstest::inputs().ballPercept; }
  void update(ForceData& r) override { r = skillstest::inputs().forceData; }
  void update(SkillKickParameters& r) override { r = skillstest::inputs().skillKickParameters; }
  void update(FieldDimensions& r) override { r = skillstest::inputs().fieldDimensions; }
  void update(Gamestate& r) override { r = skillstest::inputs().gamestate; }
  void update(PlayerInfo& r) override { r = skillstest::inputs().playerInfo; }
  void update(PlayerRole& r) override { r = skillstest::inputs().playerRole; }
  void update(SkillRequest& r) override { r = skillstest::inputs().skillRequest; }
  void update(SafeWalkDirection& r) override { r = skillstest::inputs().safeWalkDirection; }
  // The skills' results can be supplied as well, so a module that consumes them can run without
  // the skills that normally produce them.
  void update(SkillMoveToPosOutput& r) override { r = skillstest::inputs().skillMoveToPosOutput; }
  void update(SkillGetBallOutput& r) override { r = skillstest::inputs().skillGetBallOutput; }
  void update(SkillKickOutput& r) override { r = skillstest::inputs().skillKickOutput; }
  void update(SkillDribbleOutput& r) override { r = skillstest::inputs().skillDribbleOutput; }
  void update(WalkingEngineOutput& r) override { r = skillstest::inputs().walkingEngineOutput; }
  void update(MotionSelection& r) override { r = skillstest::inputs().motionSelection; }
  void update(WalkCorrection& r) override { r = skillstest::inputs().walkCorrection; }
  void update(ActiveFoot& r) override { r = skillstest::inputs().activeFoot; }
};
