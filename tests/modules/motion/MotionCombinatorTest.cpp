// The motion combinator through the real controller: stand-ins provide the
// selection and every motion output.

#include "modules/motion/representations/ArmMotionOutput.h"
#include "modules/motion/representations/DeadMotionOutput.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/HeadJointRequest.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/JointRequest.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/KickMotionOutput.h"
#include "modules/motion/representations/MotionSelection.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// What the process has besides the selection and the motion outputs the combinator requires.
constexpr int optionalOutputs = 1; // Kick2Output, GoalieMotionOutput, StandMotionOutput
// Powers of two, so a case can join them with | and start() can test each with &: headJointRequest
// | headMotionRequest is 6 and still names both.
constexpr int headJointRequest = 2;
constexpr int headMotionRequest = 4;
constexpr int arms = 8; // ArmMotionOutput

/** Every joint entry 0..25 set to the same angle, speed and hardness. */
void fillJoints(JointValues& joints, float angle, float speed, float hardness)
{
  for(JointValue& joint : joints.values)
    joint = JointValue{angle, speed, hardness, 0, 0};
}

// gtest builds a new fixture for each TEST_F, so no test sees another's harness. Within a test,
// start() has to come first, because select() and cycle() both go through the harness it creates.
class MotionCombinatorTest : public ::testing::Test
{
protected:
  // Gives one slot the whole weight. The fed selection is reset first, as the ratios of an earlier
  // case would otherwise stay in the blend and the sum would be 2 instead of 1.
  void select(int slot)
  {
    MotionSelection& selection = harness->fed<MotionSelection>();
    selection = MotionSelection();
    selection.target = slot;
    selection.ratios[slot] = 1.f;
  }

  /** Walk selected; each source recognisable by its angle (rad), the walk also by its hardness. */
  void start(int extra)
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<ModuleHarness>("[main]\nMotionCombinator JointRequest\n");
    harness->set<MotionSelection>();
    fillJoints(harness->set<WalkingEngineOutput>().joints, 0.1f, 0.f, 0.6f);
    fillJoints(harness->set<SpecialActionsOutput>().joints, 0.3f, 0.f, 1.f);
    fillJoints(harness->set<DeadMotionOutput>().joints, 0.5f, 0.f, 0.f);
    // The kick is marked by its speed rather than its angle. The other sources have speed 0, so a
    // 2.5 in the request can come from nowhere else.
    fillJoints(harness->set<KickMotionOutput>().joints, 0.f, 2.5f, 0.f);
    if(extra & optionalOutputs)
    {
      fillJoints(harness->set<Kick2Output>().joints, 0.7f, 0.f, 1.f);
      fillJoints(harness->set<GoalieMotionOutput>().joints, 0.9f, 0.f, 1.f);
      fillJoints(harness->set<StandMotionOutput>().joints, 1.1f, 0.f, 1.f);
    }
    // By default both angles are 1000, which stands for "not requested", so the request has no
    // effect until a test fills in an axis.
    if(extra & headJointRequest)
      harness->set<HeadJointRequest>();
    // Here the defaults are 0, a real angle and not the 1000 marker, so merely providing this
    // request already moves the head.
    if(extra & headMotionRequest)
      harness->set<HeadMotionRequest>();
    if(extra & arms)
      harness->set<ArmMotionOutput>();
    select(MotionId::WALK);
    ASSERT_TRUE(harness->init());
  }

  // Runs the cycles and hands out a reference into the harness, not a copy. The reference ends
  // with the next start(), which destroys that harness.
  const JointRequest& cycle(int count = 1)
  {
    harness->runCycles(count);
    return *harness->get<JointRequest>();
  }

  // Null until start(). It is a pointer so that the old harness can be destroyed before the next
  // one is built.
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

// STAND has no output of its own and takes the special actions' joints. Angle: 0.5 * 0.1 + 0.5 *
// 0.3 = 0.2; hardness: 0.5 * 0.6 + 0.5 * 1 = 0.8.
TEST_F(MotionCombinatorTest, HalfWalkHalfStandIsTheMean)
{
  start(0);
  MotionSelection& selection = harness->fed<MotionSelection>();
  // start() left the walk at ratio 1, so it has to be lowered along with raising the stand to keep
  // the sum at 1.
  selection.ratios[MotionId::WALK] = 0.5f;
  selection.ratios[MotionId::STAND] = 0.5f;
  const JointRequest& request = cycle();
  EXPECT_FALSE(request.speedsGiven);
  for(int i = 2; i < 22; ++i)
  {
    EXPECT_FLOAT_EQ(request.joints[i].angle, 0.2f) << i;
    EXPECT_FLOAT_EQ(request.joints[i].hardness, 0.8f) << i;
  }
  // No head source at all: head angles and hardness 0, whatever the blend gave.
  for(int i = 0; i < 2; ++i)
  {
    EXPECT_EQ(request.joints[i].angle, 0.f);
    EXPECT_EQ(request.joints[i].hardness, 0.f);
  }
}

// Gives one slot at a time the full ratio and reads from the angle which output was used. Slots
// without an output of their own, and those whose optional provider is absent, fall back to the
// special actions' 0.3; KICK_3, for example, gives 0.7 with Kick2Output and 0.3 without.
TEST_F(MotionCombinatorTest, SourceOfEverySlot)
{
  struct Case
  {
    int slot;
    float withOptionalOutputs;
    float withoutThem;
  };
  const Case cases[] = {
    {MotionId::WALK, 0.1f, 0.1f},          {MotionId::SPECIAL_ACTION, 0.3f, 0.3f},
    {MotionId::KICK_2, 0.3f, 0.3f},        {MotionId::KICK_3, 0.7f, 0.3f},
    {MotionId::KICK_9, 0.3f, 0.3f},        {MotionId::KICK_LEFT_6M, 0.3f, 0.3f},
    {MotionId::DEAD, 0.5f, 0.5f},          {MotionId::STAND, 0.3f, 0.3f},
    {MotionId::STAND_MOTION, 1.1f, 0.3f},  {MotionId::GOALIE_MOTION, 0.9f, 0.3f},
  };
  for(bool withOptional : {true, false})
  {
    start(withOptional ? optionalOutputs : 0);
    for(const Case& c : cases)
    {
      // Joint 10 lies outside the head. Entries 0 and 1 would show 0 whatever the slot, since no
      // head source is provided here.
      select(c.slot);
      // An inactive source still contributes by its ratio.
      EXPECT_FLOAT_EQ(cycle().joints[10].angle, withOptional ? c.withOptionalOutputs : c.withoutThem)
        << "slot " << c.slot << (withOptional ? " with" : " without") << " the optional outputs";
    }
  }
}

// An active speed kick replaces the blend and sets speedsGiven, even over an active stand motion.
// The exception is special action 3 while SPECIAL_ACTION is the target; the same 3 with WALK as
// target does not hold the kick back.
TEST_F(MotionCombinatorTest, SpeedKickOverride)
{
  struct Case
  {
    const char* name;
    int target;
    int executedSpecialAction;
    bool standActive;
    bool kickWins;
  };
  const Case cases[] = {
    {"standing special action", MotionId::SPECIAL_ACTION, 0, false, true},
    {"kick special action playing", MotionId::SPECIAL_ACTION, 3, false, false},
    {"special action 3 reported but not the target", MotionId::WALK, 3, false, true},
    {"over an active stand motion", MotionId::WALK, 0, true, true},
  };
  start(optionalOutputs);
  for(const Case& c : cases)
  {
    select(c.target);
    // One harness serves the whole table, so the flags are written anew for each case; a value
    // left from the row before would decide the outcome.
    harness->fed<KickMotionOutput>().active = true;
    harness->fed<SpecialActionsOutput>().executedSpecialAction = c.executedSpecialAction;
    harness->fed<StandMotionOutput>().active = c.standActive;
    const JointRequest& request = cycle();
    EXPECT_EQ(request.speedsGiven, c.kickWins) << c.name;
    EXPECT_FLOAT_EQ(request.joints[12].speed, c.kickWins ? 2.5f : 0.f) << c.name;
    if(c.kickWins)
      EXPECT_EQ(request.joints[0].speed, 2.5f) << c.name; // whole body, head included
    else
      EXPECT_FLOAT_EQ(request.joints[12].angle, 0.3f) << c.name;
  }

  // Inactive kick: the blend.
  select(MotionId::WALK);
  harness->fed<KickMotionOutput>().active = false;
  // The last case left the stand motion active. Without this line its 1.1 would take the body and
  // hide the walk's 0.1.
  harness->fed<StandMotionOutput>().active = false;
  EXPECT_FALSE(cycle().speedsGiven);
  EXPECT_FLOAT_EQ(cycle().joints[12].angle, 0.1f);
}

// WALK is selected with ratio 1 and a head pan is requested, yet all entries must show the stand
// motion's 1.1, the two head joints included.
TEST_F(MotionCombinatorTest, ActiveStandMotionTakesTheWholeBody)
{
  start(optionalOutputs | headJointRequest);
  harness->fed<StandMotionOutput>().active = true;
  harness->fed<HeadJointRequest>().pan.angle = 0.4f;
  const JointRequest& request = cycle();
  EXPECT_FALSE(request.speedsGiven);
  for(int i = 0; i < JointValues::numOfEntries; ++i)
    EXPECT_FLOAT_EQ(request.joints[i].angle, 1.1f) << i;
}

// Order of precedence for the head: active goalie motion, head joint request, head motion request,
// and with none of them zeros. A DEAD target then sets the head's hardness to 0 but leaves the
// angles from the chosen source.
TEST_F(MotionCombinatorTest, HeadSources)
{
  struct Case
  {
    const char* name;
    int extra;
    bool goalieActive;
    int target;
    float pan, tilt;
    float panHardness, tiltHardness;
  };
  const Case cases[] = {
    {"goalie motion wins", optionalOutputs | headJointRequest | headMotionRequest, true, MotionId::WALK, 0.9f,
     0.9f, 1.f, 1.f},
    // Its tilt is not requested (1000) and keeps the walk's entry.
    {"head joint request over head motion request", headJointRequest | headMotionRequest, false, MotionId::WALK,
     0.25f, 0.1f, 0.75f, 0.6f},
    {"head motion request", headMotionRequest, false, MotionId::WALK, -0.5f, 0.2f, 1.f, 1.f},
    {"dead head is limp under the goalie motion", optionalOutputs, true, MotionId::DEAD, 0.9f, 0.9f, 0.f, 0.f},
    {"dead head is limp under a head request", headMotionRequest, false, MotionId::DEAD, -0.5f, 0.2f, 0.f, 0.f},
    {"no head source", 0, false, MotionId::WALK, 0.f, 0.f, 0.f, 0.f},
  };
  for(const Case& c : cases)
  {
    // The cases differ in which representations exist at all, so each needs a new harness. The
    // guards below repeat the bits given to start(), so that fed() is used just for what was set.
    start(c.extra);
    select(c.target);
    if(c.extra & optionalOutputs)
      harness->fed<GoalieMotionOutput>().active = c.goalieActive;
    if(c.extra & headJointRequest)
    {
      harness->fed<HeadJointRequest>().pan = JointValue{0.25f, 0.f, 0.75f, 0, 0};
      harness->fed<HeadJointRequest>().tilt.angle = 1000.f; // only the pan is requested
    }
    if(c.extra & headMotionRequest)
    {
      // This request has no hardness of its own in the test; the combinator is expected to supply
      // 1, or 0 when the target is DEAD.
      harness->fed<HeadMotionRequest>().pan = -0.5;
      harness->fed<HeadMotionRequest>().tilt = 0.2;
    }
    const JointRequest& request = cycle();
    EXPECT_FLOAT_EQ(request.joints[0].angle, c.pan) << c.name;
    EXPECT_FLOAT_EQ(request.joints[1].angle, c.tilt) << c.name;
    EXPECT_FLOAT_EQ(request.joints[0].hardness, c.panHardness) << c.name;
    EXPECT_FLOAT_EQ(request.joints[1].hardness, c.tiltHardness) << c.name;
  }
}

// The marker 1000 is judged for each axis alone: the pan keeps the blended entry with its
// hardness, while the tilt takes the request at hardness 1.
TEST_F(MotionCombinatorTest, UnrequestedHeadAxisNeverBecomesAnAngle)
{
  start(headMotionRequest);
  harness->fed<HeadMotionRequest>().pan = 1000.0;
  harness->fed<HeadMotionRequest>().tilt = -0.3;
  const JointRequest& request = cycle();
  EXPECT_FLOAT_EQ(request.joints[0].angle, 0.1f); // the walk's
  EXPECT_FLOAT_EQ(request.joints[0].hardness, 0.6f);
  EXPECT_FLOAT_EQ(request.joints[1].angle, -0.3f);
  EXPECT_FLOAT_EQ(request.joints[1].hardness, 1.f);
}

// The arm's share moves by 0.01 a cycle, up while the output is active and down afterwards, and
// stays within 0..1. Joints with angle 1000 are left to the blend.
TEST_F(MotionCombinatorTest, ArmMotionFadesInAndOut)
{
  start(arms);
  ArmMotionOutput& armOutput = harness->fed<ArmMotionOutput>();
  fillJoints(armOutput.joints, 1000.f, 0.f, 1.f);
  armOutput.joints[2] = JointValue{1.1f, 0.f, 1.f, 0, 0}; // only the first left-arm joint
  armOutput.active = true;

  // Walk: angle 0.1, hardness 0.6; the arm: angle 1.1, hardness 1.
  const auto expectFactor = [&](double factor, const char* when) {
    // Reads the last result without running a cycle, so the cycle counts below stay exact.
    const JointRequest& request = *harness->get<JointRequest>();
    // Blend from walk to arm: 0.1 + factor * (1.1 - 0.1). At factor 0.5 the angle is 0.6 and the
    // hardness 0.6 + 0.4 * 0.5 = 0.8. The tolerance absorbs the rounding of many small steps.
    EXPECT_NEAR(request.joints[2].angle, 0.1 + factor, 1e-5) << when;
    EXPECT_NEAR(request.joints[2].hardness, 0.6 + 0.4 * factor, 1e-5) << when;
    EXPECT_FLOAT_EQ(request.joints[3].angle, 0.1f) << when; // angle 1000: untouched
    EXPECT_FLOAT_EQ(request.joints[6].angle, 0.1f) << when;
  };
  cycle();
  expectFactor(0.01, "first active cycle");
  cycle(49);
  expectFactor(0.5, "after 50 active cycles");
  // The joints keep their values while inactive, as the fade-out still blends towards 1.1: ten
  // steps take the factor from 0.5 to 0.4.
  armOutput.active = false;
  cycle(10);
  expectFactor(0.4, "10 cycles later");
  cycle(39);
  expectFactor(0.01, "one step before the end");
  cycle();
  expectFactor(0.0, "faded out");
  // Without a lower bound, 200 more steps would take the factor to -2 and the angle to -1.9.
  cycle(200);
  expectFactor(0.0, "stays out");

  armOutput.active = true;
  // 150 steps of 0.01 would add up to 1.5; the cap holds the factor at 1.
  cycle(150);
  expectFactor(1.0, "capped at the full arm motion");
}
