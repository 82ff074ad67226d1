/*
 * Checks how BehaviorCombinator chooses one of ten behaviour outputs and passes on its skill and
 * beam requests. Tests write to the shared outputs(), a small test module copies them into the
 * representations it provides, and cycle() runs both modules and returns the log line naming the
 * choice. Since start() selects which outputs have a provider, missing behaviours can be tested
 * too. The shared object outlives a single test, so SetUp() resets it. The last test needs no
 * harness: it checks the text layout and the buffer round trip of the two outputs that carry a
 * decision.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "framework/Streams.h"
#include "modules/behavior2/BehaviorCombinator.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

using testsupport::ModuleHarness;

using testsupport::toText;

namespace
{
// The ten outputs, published by the stand-in below; tests fill them before a cycle.
struct Outputs
{
  JoystickBehaviorOutput joystick;
  BeforeKickOffOutput beforeKickOff;
  KickOffOwnOutput kickOffOwn;
  CornerkickOwnOutput cornerkickOwn;
  FreekickOppOutput freekickOpp;
  GoalkickOppOutput goalkickOpp;
  GoalkickOwnOutput goalkickOwn;
  StrikerOutput striker;
  SupporterOutput supporter;
  GoalieOutput goalie;
};

// The framework creates the test module from its name in the configuration, so a test has no way
// to hand it data directly. This one object, created at the first call, connects the two.
Outputs& outputs()
{
  static Outputs theOutputs;
  return theOutputs;
}
} // namespace

// Declares what the module is able to provide; the configuration text in start() picks the part
// used in a test. Each PROVIDES line has its update() in the class below, and a new output needs
// both.
MODULE(BehaviorTestOutputs)
  PROVIDES(JoystickBehaviorOutput)
  PROVIDES(BeforeKickOffOutput)
  PROVIDES(KickOffOwnOutput)
  PROVIDES(CornerkickOwnOutput)
  PROVIDES(FreekickOppOutput)
  PROVIDES(GoalkickOppOutput)
  PROVIDES(GoalkickOwnOutput)
  PROVIDES(StrikerOutput)
  PROVIDES(SupporterOutput)
  PROVIDES(GoalieOutput)
END_MODULE

class BehaviorTestOutputs : public BehaviorTestOutputsBase
{
public:
  // These methods assign the whole object, including the active flag, so a change made in
  // outputs() arrives completely in the next cycle and nothing stays from the one before.
  void update(JoystickBehaviorOutput& r) override { r = outputs().joystick; }
  void update(BeforeKickOffOutput& r) override { r = outputs().beforeKickOff; }
  void update(KickOffOwnOutput& r) override { r = outputs().kickOffOwn; }
  void update(CornerkickOwnOutput& r) override { r = outputs().cornerkickOwn; }
  void update(FreekickOppOutput& r) override { r = outputs().freekickOpp; }
  void update(GoalkickOppOutput& r) override { r = outputs().goalkickOpp; }
  void update(GoalkickOwnOutput& r) override { r = outputs().goalkickOwn; }
  void update(StrikerOutput& r) override { r = outputs().striker; }
  void update(SupporterOutput& r) override { r = outputs().supporter; }
  void update(GoalieOutput& r) override { r = outputs().goalie; }
};

// Registers the module under the name that start() writes into the configuration.
MAKE_MODULE(BehaviorTestOutputs)

namespace
{
// The names go into the configuration text as they are, so they have to match the representation
// names exactly.
const char* const allOutputs[] = {"JoystickBehaviorOutput", "BeforeKickOffOutput", "KickOffOwnOutput",
                                  "CornerkickOwnOutput",    "FreekickOppOutput",   "GoalkickOppOutput",
                                  "GoalkickOwnOutput",      "StrikerOutput",       "SupporterOutput",
                                  "GoalieOutput"};

// Order of use: start() once, then fill outputs() and call cycle() as often as needed. The
// accessors need the harness that start() creates.
class BehaviorCombinatorTest : public testing::Test
{
protected:
  // Without this reset a behaviour left active by one test would win in the next.
  void SetUp() override { outputs() = Outputs(); }

  /** The combinator with the stand-in providing these outputs. */
  void start(const std::vector<std::string>& provided)
  {
    // One line per provided output, then the two of the combinator. For {"GoalieOutput"} the text
    // has the section header, one BehaviorTestOutputs line and two BehaviorCombinator lines.
    std::string text = "[main]\n";
    for(const std::string& name : provided)
      text += "BehaviorTestOutputs " + name + "\n";
    text += "BehaviorCombinator SkillRequest\nBehaviorCombinator BeamRequest\n";
    harness = std::make_unique<ModuleHarness>(text);
    // cycle() reads the choice from the log, so logging has to be on.
    harness->enableLog(true);
    ASSERT_TRUE(harness->init());
  }

  /** Runs one cycle and returns the combinator's log line. */
  std::string cycle()
  {
    const std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    const std::string prefix = "[BehaviorCombinator] ";
    const std::size_t at = output.find(prefix);
    // An EXPECT with a separate return, because the ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_NE(at, std::string::npos) << output;
    if(at == std::string::npos)
      return "";
    // Searching on from the first match finds a second line, which would mean that more than one
    // choice was reported.
    EXPECT_EQ(output.find(prefix, at + 1), std::string::npos) << "one line per cycle: " << output;
    const std::size_t begin = at + prefix.size();
    // Cuts out the text between prefix and line end: "[BehaviorCombinator] active behavior:
    // Goalie" gives "active behavior: Goalie". If the line end is missing, the length becomes huge
    // and substr stops at the end of the output.
    return output.substr(begin, output.find('\n', begin) - begin);
  }

  // Both accessors return references into the harness. A test may keep one across cycles and will
  // then read the newest values through it.
  const SkillRequest& skillRequest() const { return *harness->get<SkillRequest>(); }
  const BeamRequest& beamRequest() const { return *harness->get<BeamRequest>(); }

  std::unique_ptr<ModuleHarness> harness;
};

// A behaviour's request that differs from the defaults in every member.
void fill(BehaviorOutput& output, int skill)
{
  // The values have no meaning together. They differ from the defaults so that a member forgotten
  // in copying or streaming shows up in the comparison afterwards.
  output.active = true;
  SkillRequest& r = output.skillRequest;
  r.skill = skill;
  r.motionRequest.motion = MotionId::WALK;
  r.motionRequest.walkRequest = Pose2D(0.1, 200.0, -30.0);
  r.motionRequest.complexWalkRequest.mode = WalkRequest::targetMode;
  r.motionRequest.complexWalkRequest.target = Pose2D(0.2, 1.0, 2.0);
  r.motionRequest.specialActionRequest = 5;
  r.motionRequest.kickSpeed = 33.0;
  r.moveToRequest.active = true;
  r.moveToRequest.target = Pose2D(-0.5, 4.0, -3.0);
  r.moveToRequest.tolerance = 0.2f;
  r.moveToRequest.avoidObstacles = true;
  r.moveToRequest.ballObstacleRadius = 0.5f;
  r.kickTarget = Pose2D(0.0, 15.0, 1.0);
  r.angleTolerance = 0.15;
  r.kickSpeed = 80.0;
  r.kickMoveToOverride = true;
  r.kickMotion = MotionId::KICK_LEFT;
  output.beamRequest.active = true;
  output.beamRequest.pose = Pose2D(1.5, -2.0, 3.0);
}
} // namespace

TEST_F(BehaviorCombinatorTest, WithoutBehaviourTheRobotStands)
{
  start({});
  // Repeated to show that the error is reported in each cycle and not just in the first.
  for(int i = 0; i < 3; ++i)
    EXPECT_EQ(cycle(), "Error: No behavior running!");
  EXPECT_EQ(skillRequest().skill, SkillRequest::none);
  EXPECT_EQ(skillRequest().motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(skillRequest().motionRequest.specialActionRequest, 0);
  EXPECT_FALSE(beamRequest().active);
}

TEST_F(BehaviorCombinatorTest, PriorityOrder)
{
  start(std::vector<std::string>(std::begin(allOutputs), std::end(allOutputs)));
  // Pointers to the common base class, so that one loop can switch outputs of different types.
  // They point into the shared object and take effect in the next cycle.
  BehaviorOutput* const byPriority[] = {&outputs().joystick,    &outputs().beforeKickOff, &outputs().kickOffOwn,
                                        &outputs().cornerkickOwn, &outputs().freekickOpp,  &outputs().goalkickOpp,
                                        &outputs().goalkickOwn,  &outputs().striker,       &outputs().supporter,
                                        &outputs().goalie};
  // Same order as byPriority: entry i names the behaviour that entry i switches.
  const char* const names[] = {"JoystickBehavior", "BeforeKickOff", "KickOffOwn", "CornerkickOwn", "FreekickOpp",
                               "GoalkickOpp",      "GoalkickOwn",   "Striker",    "Supporter",     "Goalie"};
  // All active: the first wins; then deactivate from the top, one by one.
  for(int i = 0; i < 10; ++i)
  {
    byPriority[i]->active = true;
    // Neighbours in the order get different skills, for example 6 for i = 6 and 0 for i = 7, so
    // taking the request from the next behaviour would be noticed.
    byPriority[i]->skillRequest.skill = i % 7;
  }
  // In round i the behaviours i to 9 are active and number i has to win. It is switched off
  // afterwards, so that after ten rounds none is left.
  for(int i = 0; i < 10; ++i)
  {
    EXPECT_EQ(cycle(), std::string("active behavior: ") + names[i]);
    EXPECT_EQ(skillRequest().skill, i % 7);
    byPriority[i]->active = false;
  }
  EXPECT_EQ(cycle(), "Error: No behavior running!");
}

TEST_F(BehaviorCombinatorTest, JoystickOverridesThePlacementAndItsBeam)
{
  start({"JoystickBehaviorOutput", "BeforeKickOffOutput"});
  // Gives the lower behaviour an active beam request, while the joystick leaves its own inactive.
  fill(outputs().beforeKickOff, SkillRequest::none);
  outputs().joystick.active = true;
  outputs().joystick.skillRequest.skill = SkillRequest::moveToPos;
  EXPECT_EQ(cycle(), "active behavior: JoystickBehavior");
  EXPECT_EQ(skillRequest().skill, SkillRequest::moveToPos);
  // Skill and beam come from the same behaviour: an active beam of a behaviour that lost is not
  // used to fill the gap.
  EXPECT_FALSE(beamRequest().active);
}

TEST_F(BehaviorCombinatorTest, CopiesEveryDataMemberOfTheChosenRequests)
{
  start({"StrikerOutput", "GoalieOutput"});
  fill(outputs().goalie, SkillRequest::kick4);
  // The striker ranks above the goalie and has requests set, but its active flag alone decides
  // whether it takes part.
  outputs().striker.active = false;
  outputs().striker.skillRequest.skill = SkillRequest::dribble; // stale, ignored
  outputs().striker.beamRequest.active = true;
  EXPECT_EQ(cycle(), "active behavior: Goalie");
  // Kept as a reference: the checks after the second cycle read the new state through the same r.
  const SkillRequest& r = skillRequest();
  // The request is copied member by member, and the name of the published representation has to
  // survive that.
  EXPECT_STREQ(r.getName(), "SkillRequest");
  EXPECT_EQ(r.skill, SkillRequest::kick4);
  EXPECT_EQ(r.motionRequest.motion, MotionId::WALK);
  EXPECT_EQ(r.motionRequest.walkRequest, Pose2D(0.1, 200.0, -30.0));
  EXPECT_EQ(r.motionRequest.complexWalkRequest.mode, WalkRequest::targetMode);
  EXPECT_EQ(r.motionRequest.complexWalkRequest.target, Pose2D(0.2, 1.0, 2.0));
  EXPECT_EQ(r.motionRequest.specialActionRequest, 5);
  EXPECT_EQ(r.motionRequest.kickSpeed, 33.0);
  EXPECT_TRUE(r.moveToRequest.active);
  EXPECT_EQ(r.moveToRequest.target, Pose2D(-0.5, 4.0, -3.0));
  EXPECT_EQ(r.moveToRequest.tolerance, 0.2f);
  EXPECT_TRUE(r.moveToRequest.avoidObstacles);
  EXPECT_EQ(r.moveToRequest.ballObstacleRadius, 0.5f);
  EXPECT_EQ(r.kickTarget, Pose2D(0.0, 15.0, 1.0));
  EXPECT_EQ(r.angleTolerance, 0.15);
  EXPECT_EQ(r.kickSpeed, 80.0);
  EXPECT_TRUE(r.kickMoveToOverride);
  EXPECT_EQ(r.kickMotion, MotionId::KICK_LEFT);
  EXPECT_TRUE(beamRequest().active);
  EXPECT_EQ(beamRequest().pose, Pose2D(1.5, -2.0, 3.0));
  EXPECT_GT(r.updateCounter.load(), 0) << "the header is the combinator's own";

  // Without an active output only the skill and the stand action change; the beam is cleared, its pose kept.
  outputs().goalie.active = false;
  EXPECT_EQ(cycle(), "Error: No behavior running!");
  EXPECT_EQ(r.skill, SkillRequest::none);
  EXPECT_EQ(r.motionRequest.motion, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(r.motionRequest.specialActionRequest, 0);
  // The goalie's old targets are still there, so a reader has to go by skill and motion and not by
  // whether a target is filled in.
  EXPECT_EQ(r.motionRequest.walkRequest, Pose2D(0.1, 200.0, -30.0));
  EXPECT_EQ(r.moveToRequest.target, Pose2D(-0.5, 4.0, -3.0));
  EXPECT_EQ(r.kickTarget, Pose2D(0.0, 15.0, 1.0));
  EXPECT_EQ(r.kickMotion, MotionId::KICK_LEFT);
  EXPECT_FALSE(beamRequest().active);
  EXPECT_EQ(beamRequest().pose, Pose2D(1.5, -2.0, 3.0));
}

TEST_F(BehaviorCombinatorTest, StrikerWinsOverSupporterAndSupporterOverGoalie)
{
  start({"StrikerOutput", "SupporterOutput", "GoalieOutput"});
  // The goalie stays active throughout, so the second choice shows that the supporter ranks above
  // it.
  outputs().striker.active = outputs().supporter.active = outputs().goalie.active = true;
  EXPECT_EQ(cycle(), "active behavior: Striker");
  outputs().striker.active = false;
  EXPECT_EQ(cycle(), "active behavior: Supporter");
}

TEST_F(BehaviorCombinatorTest, UnconfiguredOutputsAreSkippedSilently)
{
  start({"GoalieOutput"});
  outputs().joystick.active = true; // no provider in the process
  outputs().goalie.active = true;
  EXPECT_EQ(cycle(), "active behavior: Goalie");
  // An output without a provider does not exist in the process at all. The combinator has to cope
  // with that and move on to the next one.
  EXPECT_EQ(harness->getRepresentation("JoystickBehaviorOutput"), nullptr);
}

namespace
{
// Works for output types that have a decision besides the members of BehaviorOutput. It checks the
// order in the text first, then a binary round trip.
template <class Output>
void checkDecisionOutput()
{
  Output output;
  EXPECT_EQ(output.decision, 0);
  const std::string text = toText(output);
  const std::size_t skill = text.find("[skillRequest] {[skill] 0 [motionRequest] {[motionInt] 14 ");
  const std::size_t beam = text.find("[beamRequest] {[active] false [pose] {");
  const std::size_t decision = text.find("[decision] 0");
  // Position 0 means that the text begins with the active flag; the comparisons below fix the
  // order of the parts after it.
  EXPECT_EQ(text.find("[active] false [skillRequest] {"), 0u) << text;
  EXPECT_NE(skill, std::string::npos) << text;
  EXPECT_LT(skill, beam) << text;
  EXPECT_LT(beam, decision) << text;

  // Values other than the defaults, because a freshly built copy would otherwise pass without
  // anything being read.
  fill(output, SkillRequest::kick3);
  output.decision = 3;
  std::vector<char> buffer(65536);
  const int size = output.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
  // The result is the number of bytes written and is needed as the length for reading, so the test
  // stops here if writing failed.
  ASSERT_GT(size, 0);
  Output copy;
  // Reading has to use up exactly the bytes written. A member missing on one side would shift or
  // shorten the rest.
  EXPECT_EQ(copy.readFromBufferChecked(buffer.data(), size), size);
  EXPECT_TRUE(copy.active);
  EXPECT_EQ(copy.decision, 3);
  EXPECT_EQ(copy.skillRequest.kickMotion, MotionId::KICK_LEFT);
  EXPECT_EQ(copy.skillRequest.moveToRequest.target, Pose2D(-0.5, 4.0, -3.0));
  EXPECT_EQ(copy.beamRequest.pose, Pose2D(1.5, -2.0, 3.0));
}
} // namespace

TEST(DecisionOutputs, StrikerAndGoalieOutputsTravelMemberWiseWithTheirDecision)
{
  {
    SCOPED_TRACE("StrikerOutput");
    checkDecisionOutput<StrikerOutput>();
  }
  {
    SCOPED_TRACE("GoalieOutput");
    checkDecisionOutput<GoalieOutput>();
  }
}
