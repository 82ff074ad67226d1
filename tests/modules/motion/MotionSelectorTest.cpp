// The motion selector through the real controller, fed by stand-in providers
// of the request and of the motion outputs it reads by name.

#include "framework/DebugRegistry.h"
#include "modules/motion/MotionSelector.h"
#include "modules/motion/representations/GoalieMotionOutput.h"
#include "modules/motion/representations/Kick2Output.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "modules/motion/representations/StandMotionOutput.h"
#include "modules/motion/representations/WalkingEngineOutput.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::ModuleHarness;

namespace
{
// The selector is the sole module configured; what it reads comes from the test through
// feedOutputs().
const std::string selector = "[main]\nMotionSelector MotionSelection\n";

// Which motion outputs the selector's process has besides the request.
enum Outputs
{
  none,  // only the request: special actions and walking engine absent
  usual, // special actions and walking engine
  all    // also goalie motion, keyframe kick and stand motion
};

/** Feeds the request and the motion outputs of `outputs`, all at their defaults. */
void feedOutputs(ModuleHarness& harness, Outputs outputs = usual)
{
  harness.set<MotionRequest>();
  // Outputs not set here are absent, not inactive, which is how the tests reach the selector's
  // handling of a missing provider. `all` passes both conditions and so includes the usual two.
  if(outputs != none)
    harness.setDefaults<SpecialActionsOutput, WalkingEngineOutput>();
  if(outputs == all)
    harness.setDefaults<GoalieMotionOutput, Kick2Output, StandMotionOutput>();
}

// Adds up all slots, so weight that ended in a slot a test does not look at is still noticed.
float sum(const MotionSelection& selection)
{
  float total = 0.f;
  for(float ratio : selection.ratios)
    total += ratio;
  return total;
}

// Holds a copy of the selection, so it does not depend on the harness or on later cycles.
struct Selected
{
  MotionSelection selection;
  std::string output;
};

/** One selector cycle from `previous` with the fed values as they are; returns the selection and the log. */
Selected selectOnce(ModuleHarness& harness, const MotionSelection& previous)
{
  harness.enableLog();
  // `previous` goes in after init() and before the cycle, because the selector carries on from
  // what its own output holds: the last target and ratios are its memory.
  EXPECT_TRUE(harness.init());
  *harness.get<MotionSelection>() = previous;
  Selected run;
  // Captures the cycle alone, so messages from init() cannot satisfy or spoil a check of the log.
  run.output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  run.selection = *harness.get<MotionSelection>();
  return run;
}

// The state after a finished fade: the slot has the whole weight and the ratios sum to 1.
MotionSelection fullyOn(int slot)
{
  MotionSelection selection;
  selection.target = slot;
  selection.ratios[slot] = 1.f;
  return selection;
}
} // namespace

// One cycle per case, from a previous target at ratio 1. The rows show the precedence: a DEAD
// request first, then an unfinished goalie motion, an unfinished keyframe kick, a running special
// action or stand motion, a walk that cannot be left, and last the request. Changes to or from
// DEAD take effect at once, without a fade.
TEST(MotionSelectorTest, RuleTable)
{
  struct Case
  {
    const char* name;
    Outputs outputs;
    // Slot that has ratio 1 before the cycle. It decides whether the hold of the walk or of the
    // stand motion applies.
    int previous;
    // May lie outside the slots: 18 and -1 check that such a request is ignored and the old target
    // kept.
    int requested;
    bool goalieActive, goalieFinished;
    bool kick2Active, kick2Finished;
    bool specialActive;
    // As the rows use it: 0 is the stand action, 1 and 2 are the stand-ups from front and back, 3
    // is the kick. The number matters because only some actions wait for the walk or hand over to
    // the stand motion.
    int executedSpecialAction;
    // Fed just for `all`. The row without a stand-motion provider sets it to true under `usual`,
    // where it has no effect.
    bool standActive, standFinished;
    bool leavingPossible;
    int expectedTarget;
    // A new target reached by fading has 0.02 after one cycle, the previous one 0.98. A kept
    // target stays at 1, as do the immediate changes: those involving DEAD and the hand-over from
    // a stand-up to the stand motion.
    float expectedRatio; // of the target, from the previous target at ratio 1 with step 0.02
    const char* expectedLog; // "" for none of the selector's lines
  };
  const int WALK = MotionId::WALK, SA = MotionId::SPECIAL_ACTION, DEAD = MotionId::DEAD,
            STAND = MotionId::STAND, SM = MotionId::STAND_MOTION, GOALIE = MotionId::GOALIE_MOTION;
  // Neighbouring rows often differ in one input. With a walk that cannot be left, special action 0
  // has to wait and the target stays WALK, while the stand-up 2 and the kick 3 go ahead; once the
  // walk can be left, action 0 takes over as well.
  const Case cases[] = {
    {"leaving dead ignores a walk that cannot be left", usual, DEAD, WALK, false, false, false, false, false, 0,
     false, false, false, WALK, 1.f, ""},
    {"dead during a special action is immediate", all, SA, DEAD, false, false, false, false, true, 3, false,
     false, true, DEAD, 1.f, ""},
    {"dead during a keyframe kick is immediate", all, 3, DEAD, false, false, true, false, false, 0, false, false,
     true, DEAD, 1.f, ""},
    {"dead during the goalie motion is immediate", all, GOALIE, DEAD, true, false, false, false, false, 0, false,
     false, true, DEAD, 1.f, ""},
    {"dead from the stand motion is immediate", all, SM, DEAD, false, false, false, false, false, 0, true, false,
     true, DEAD, 1.f, ""},
    {"goalie motion wins over the keyframe kick", all, WALK, WALK, true, false, true, false, true, 3, false, false,
     true, GOALIE, 0.02f, ""},
    {"a finished goalie motion lets the keyframe kick run", all, WALK, WALK, true, true, true, false, false, 0,
     false, false, true, 3, 0.02f, ""},
    {"a finished keyframe kick lets the request through", all, WALK, STAND, false, false, true, true, false, 0,
     false, false, true, STAND, 0.02f, "[MotionSelector] target motion from request: 15\n"},
    {"a running special action holds", all, WALK, WALK, false, false, false, false, true, 3, false, false, true,
     SA, 0.02f, "[MotionSelector] special action running\n"},
    {"the stand action waits for a walk that cannot be left", all, WALK, STAND, false, false, false, false, true,
     0, false, false, false, WALK, 1.f, "[MotionSelector] walking, leaving not possible\n"},
    {"the stand action takes over once the walk can be left", all, WALK, STAND, false, false, false, false, true,
     0, false, false, true, SA, 0.02f, "[MotionSelector] special action running\n"},
    {"a stand-up does not wait for the walk", all, WALK, SA, false, false, false, false, true, 2, false, false,
     false, SA, 0.02f, "[MotionSelector] special action running\n"},
    {"a keyframe kick does not wait for the walk", all, WALK, 10, false, false, false, false, true, 3, false,
     false, false, SA, 0.02f, "[MotionSelector] special action running\n"},
    {"stand-up from the front hands over to the stand motion", all, SA, WALK, false, false, false, false, true, 1,
     true, false, true, SM, 1.f, "[MotionSelector] switching to StandMotion\n"},
    {"stand-up from the back without an active stand motion", all, SA, WALK, false, false, false, false, true, 2,
     false, false, true, SA, 1.f, "[MotionSelector] special action running\n"},
    {"stand-up without a stand-motion provider", usual, SA, WALK, false, false, false, false, true, 1, true, false,
     true, SA, 1.f, "[MotionSelector] special action running\n"},
    {"an unfinished stand motion holds", all, SM, WALK, false, false, false, false, false, 0, true, false, true, SM,
     1.f, "[MotionSelector] StandMotion module not finished\n"},
    {"a finished stand motion lets the request through", all, SM, WALK, false, false, false, false, false, 0, true,
     true, true, WALK, 0.02f, "[MotionSelector] target motion from request: 0\n"},
    {"a walk that cannot be left holds against a speed kick", usual, WALK, 5, false, false, false, false, false, 0,
     false, false, false, WALK, 1.f, "[MotionSelector] walking, leaving not possible\n"},
    {"a walk that can be left", usual, WALK, 5, false, false, false, false, false, 0, false, false, true, 5, 0.02f,
     "[MotionSelector] target motion from request: 5\n"},
    {"from a special action the request decides once it ended", usual, SA, STAND, false, false, false, false,
     false, 0, false, false, false, STAND, 0.02f, "[MotionSelector] target motion from request: 15\n"},
    {"without special actions and walking engine the request decides", none, WALK, STAND, false, false, false,
     false, false, 0, false, false, false, STAND, 0.02f, "[MotionSelector] target motion from request: 15\n"},
    {"a motion beyond the slots keeps the target", usual, WALK, 18, false, false, false, false, false, 0, false,
     false, true, WALK, 1.f, "[MotionSelector] motion request 18 outside 0..17 ignored, keeping target 0\n"},
    {"a negative motion keeps dead", usual, DEAD, -1, false, false, false, false, false, 0, false, false, true,
     DEAD, 1.f, "[MotionSelector] motion request -1 outside 0..17 ignored, keeping target 14\n"},
  };

  for(const Case& c : cases)
  {
    // A new harness for each row, since the rows differ in which outputs exist and nothing may
    // carry over from the row before.
    ModuleHarness harness(selector);
    feedOutputs(harness, c.outputs);
    harness.fed<MotionRequest>().motion = c.requested;
    // The guards mirror feedOutputs(): values are filled in just for representations that were set
    // there.
    if(c.outputs != none)
    {
      harness.fed<SpecialActionsOutput>().active = c.specialActive;
      harness.fed<SpecialActionsOutput>().executedSpecialAction = c.executedSpecialAction;
      harness.fed<WalkingEngineOutput>().isLeavingPossible = c.leavingPossible;
    }
    if(c.outputs == all)
    {
      harness.fed<GoalieMotionOutput>().active = c.goalieActive;
      harness.fed<GoalieMotionOutput>().finished = c.goalieFinished;
      harness.fed<Kick2Output>().active = c.kick2Active;
      harness.fed<Kick2Output>().finished = c.kick2Finished;
      harness.fed<StandMotionOutput>().active = c.standActive;
      harness.fed<StandMotionOutput>().finished = c.standFinished;
    }
    const Selected run = selectOnce(harness, fullyOn(c.previous));
    EXPECT_EQ(run.selection.target, c.expectedTarget) << c.name;
    EXPECT_FLOAT_EQ(run.selection.ratios[c.expectedTarget], c.expectedRatio) << c.name;
    // Whatever rule applied, the weights must still sum to 1, since the combinator uses them as
    // shares of the joint angles.
    EXPECT_NEAR(sum(run.selection), 1.f, 1e-6f) << c.name;
    // An empty string has the terminating zero as its first character, so the test is false and
    // the log must hold no selector line. Otherwise the text is searched as a part of the output,
    // which leaves room for other lines.
    if(*c.expectedLog)
      EXPECT_NE(run.output.find(c.expectedLog), std::string::npos) << c.name << ": " << run.output;
    else
      EXPECT_EQ(run.output.find("[MotionSelector]"), std::string::npos) << c.name << ": " << run.output;
  }
}

// Holding the walk as target does not freeze the blend: it continues to fade in, from 0.5 to 0.52,
// while the stand gives up the same 0.02. The requested kick gets nothing.
TEST(MotionSelectorTest, WalkThatCannotBeLeftKeepsGrowing)
{
  ModuleHarness harness(selector);
  feedOutputs(harness);
  harness.fed<MotionRequest>().motion = MotionId::KICK_2;
  harness.fed<WalkingEngineOutput>().isLeavingPossible = false;
  MotionSelection previous;
  previous.target = MotionId::WALK;
  previous.ratios[MotionId::WALK] = 0.5f;
  previous.ratios[MotionId::STAND] = 0.5f;
  const Selected run = selectOnce(harness, previous);
  EXPECT_EQ(run.selection.target, MotionId::WALK);
  EXPECT_FLOAT_EQ(run.selection.ratios[MotionId::WALK], 0.52f);
  EXPECT_FLOAT_EQ(run.selection.ratios[MotionId::STAND], 0.48f);
}

// Calls fadeRatios directly. The target grows by the step up to 1, and the others are scaled to
// share the rest in their old proportions: with step 0.5 the target goes from 0 to 0.5, so 0.6 and
// 0.4 shrink to 0.3 and 0.2.
TEST(MotionSelectorTest, FadingKeepsProportionsAndSumsToOne)
{
  struct Case
  {
    const char* name;
    int target;
    double step;
    float before[4]; // WALK, SPECIAL_ACTION, DEAD, STAND
    float after[4];
  };
  // Edge cases: 0.7 + 0.5 is capped at 1. When the others hold just 0.0009 together, they are
  // dropped and the target jumps from 0.1 to 1 instead of scaling them up to 0.88. A sum of 0 also
  // gives the target everything. A negative ratio is cleared before the shares are worked out.
  const Case cases[] = {
    {"one step", MotionId::SPECIAL_ACTION, 0.5, {0.6f, 0.f, 0.f, 0.4f}, {0.3f, 0.5f, 0.f, 0.2f}},
    {"capped at one", MotionId::WALK, 0.5, {0.7f, 0.3f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}},
    {"others already gone", MotionId::STAND, 0.02, {0.0005f, 0.f, 0.0004f, 0.1f}, {0.f, 0.f, 0.f, 1.f}},
    {"fresh selection", MotionId::DEAD, 0.02, {0.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 1.f, 0.f}},
    {"negative ratios count as 0", MotionId::WALK, 0.25, {0.25f, -0.5f, 0.75f, 0.f}, {0.5f, 0.f, 0.5f, 0.f}},
  };
  // Same order as the columns of before and after; a change in one needs the same change in the
  // other.
  const int slots[4] = {MotionId::WALK, MotionId::SPECIAL_ACTION, MotionId::DEAD, MotionId::STAND};
  for(const Case& c : cases)
  {
    // Slots outside the four columns start at 0. The total below runs over them too, so weight
    // leaking into one would break the sum.
    float ratios[MotionId::MOTION_COUNT] = {};
    for(int i = 0; i < 4; ++i)
      ratios[slots[i]] = c.before[i];
    MotionSelector::fadeRatios(c.target, ratios, c.step);
    float total = 0.f;
    for(float ratio : ratios)
      total += ratio;
    EXPECT_NEAR(total, 1.f, 1e-6f) << c.name;
    for(int i = 0; i < 4; ++i)
      EXPECT_NEAR(ratios[slots[i]], c.after[i], 1e-6f) << c.name << ", slot " << slots[i];
  }
}

TEST(MotionSelectorTest, StepSizeHalfReachesTheTargetInTwoCycles)
{
  ModuleHarness harness(selector);
  feedOutputs(harness);
  // The file has to be in place before init() for the step to apply from the first cycle.
  harness.writeFile("config/MotionSelector.cfg", "ratioStepSize=0.5\n");
  ASSERT_TRUE(harness.init());
  // A reference into the harness, so it shows the newest selection after each runCycles().
  const MotionSelection& selection = *harness.get<MotionSelection>();

  harness.fed<MotionRequest>().motion = MotionId::WALK;
  harness.runCycles(1); // a fresh selection gives the first target all of it
  EXPECT_EQ(selection.target, MotionId::WALK);
  EXPECT_EQ(selection.ratios[MotionId::WALK], 1.f);

  // The fed special actions are inactive and the walk can be left by default, so no hold applies
  // and the request decides at once.
  harness.fed<MotionRequest>().motion = MotionId::SPECIAL_ACTION;
  harness.fed<MotionRequest>().specialActionRequest = 16;
  harness.runCycles(1);
  EXPECT_EQ(selection.target, MotionId::SPECIAL_ACTION);
  EXPECT_EQ(selection.ratios[MotionId::WALK], 0.5f);
  EXPECT_EQ(selection.ratios[MotionId::SPECIAL_ACTION], 0.5f);
  // The second step takes 0.5 to exactly 1 and the walk to exactly 0. Halves have no rounding
  // error in float, so EXPECT_EQ is enough.
  harness.runCycles(1);
  EXPECT_EQ(selection.ratios[MotionId::WALK], 0.f);
  EXPECT_EQ(selection.ratios[MotionId::SPECIAL_ACTION], 1.f);
}

// An episode is a run of cycles with out-of-range requests. The message appears in its first
// cycle, and a valid request in between ends it, so that the next bad request is logged again.
TEST(MotionSelectorTest, OutOfRangeRequestIsLoggedOncePerEpisode)
{
  ModuleHarness harness(selector);
  feedOutputs(harness);
  harness.enableLog();
  ASSERT_TRUE(harness.init());
  const MotionSelection& selection = *harness.get<MotionSelection>();
  // One valid cycle first, so that there is a target with ratio 1 for the ignored request to keep.
  harness.fed<MotionRequest>().motion = MotionId::WALK;
  harness.runCycles(1);

  // Counts occurrences of a text. Each search starts one character after the last hit, which ends
  // the loop when nothing more is found.
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for(std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  harness.fed<MotionRequest>().motion = 18;
  // Three cycles with the same bad request: one message is expected, and the walk keeps its full
  // ratio.
  std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(3); });
  EXPECT_EQ(count(output, "outside 0..17 ignored"), 1) << output;
  EXPECT_EQ(selection.target, MotionId::WALK);
  EXPECT_EQ(selection.ratios[MotionId::WALK], 1.f);

  // Ends the episode and makes STAND the target, which is why the next message names 15 as the one
  // kept.
  harness.fed<MotionRequest>().motion = MotionId::STAND;
  harness.runCycles(1);
  harness.fed<MotionRequest>().motion = 1000;
  output = ModuleHarness::captureOutput([&] { harness.runCycles(2); });
  EXPECT_EQ(count(output, "[MotionSelector] motion request 1000 outside 0..17 ignored, keeping target 15\n"), 1)
    << output;
  // The ignored request does not stop the fade begun by the valid one; the selection goes on
  // towards STAND with its sum at 1.
  EXPECT_EQ(selection.target, MotionId::STAND);
  EXPECT_NEAR(sum(selection), 1.f, 1e-6f);
}

// Neither the request 99 nor the previous target 42 is a slot, so there is no target to keep and
// neither may index the ratios. DEAD is chosen and gets the full ratio.
TEST(MotionSelectorTest, CorruptPreviousTargetFallsBackToDead)
{
  ModuleHarness harness(selector);
  feedOutputs(harness);
  harness.fed<MotionRequest>().motion = 99;
  MotionSelection previous;
  previous.target = 42; // e.g. set by a debug client
  const Selected run = selectOnce(harness, previous);
  EXPECT_EQ(run.selection.target, MotionId::DEAD);
  EXPECT_EQ(run.selection.ratios[MotionId::DEAD], 1.f);
}

// The printout depends on the debug request alone; enableLog() is not called. Slots with ratio 0
// are left out of the line.
TEST(MotionSelectorTest, DebugRequestPrintsTheRatiosInUse)
{
  ModuleHarness harness(selector);
  feedOutputs(harness);
  harness.writeFile("config/MotionSelector.cfg", "ratioStepSize=0.25\n");
  ASSERT_TRUE(harness.init());
  harness.fed<MotionRequest>().motion = MotionId::WALK;
  EXPECT_EQ(ModuleHarness::captureOutput([&] { harness.runCycles(1); }), "");

  // Looked up after init(), with the module running. The ASSERT ends the test if the name is not
  // registered, before the pointer is used.
  DebugRequest* request = findDebugRequest("module:MotionSelector:debug");
  ASSERT_NE(request, nullptr);
  request->mode = 2;
  harness.fed<MotionRequest>().motion = MotionId::STAND;
  // One step of 0.25 from WALK to STAND: slot 0 drops from 1 to 0.75 and slot 15 rises to 0.25.
  EXPECT_EQ(ModuleHarness::captureOutput([&] { harness.runCycles(1); }), "ratio[0]=0.750  ratio[15]=0.250  \n");
  // The lookup is not bound to this harness, so the mode is put back to 0 instead of being left
  // switched on.
  request->mode = 0;
}

// The simulator sends a message every 20 ms: the shipped step makes a change
// of motion, e.g. from the stand to the walk, take half a second, not the
// second it took at the step meant for 100 cycles a second.
TEST(MotionSelectorTest, ShippedStepFadesWithinHalfASecondOfSimulatorCycles)
{
  // Reads the real configuration rather than a number written here, so changing the shipped step
  // is checked against the time limits below.
  const std::string shipped = testsupport::shippedFile("config/MotionSelector.cfg");
  ASSERT_FALSE(shipped.empty());
  ModuleHarness harness(selector);
  feedOutputs(harness);
  harness.writeFile("config/MotionSelector.cfg", shipped);
  ASSERT_TRUE(harness.init());
  const MotionSelection& selection = *harness.get<MotionSelection>();

  // The first request gets ratio 1 in a single cycle, which gives the fade below a known start:
  // special action at 1, walk at 0.
  harness.fed<MotionRequest>().motion = MotionId::SPECIAL_ACTION;
  harness.fed<MotionRequest>().specialActionRequest = 16;
  harness.runCycles(1);
  ASSERT_EQ(selection.ratios[MotionId::SPECIAL_ACTION], 1.f);

  harness.fed<MotionRequest>().motion = MotionId::WALK;
  int cycles = 0;
  // The limit of 100 cycles ends the loop even if the walk never reaches 1; the time check then
  // fails instead of the test hanging.
  while(selection.ratios[MotionId::WALK] < 1.f && cycles < 100)
  {
    harness.runCycles(1);
    ++cycles;
  }
  const double cycleSeconds = FrameInfo().cycleTime;
  // At 20 ms a cycle, half a second is 25 cycles, so the step must be about 0.04 or more; 0.02
  // would need 50 cycles, a full second. The 1e-9 allows for rounding in the product.
  EXPECT_LE(cycles * cycleSeconds, 0.5 + 1e-9) << cycles << " cycles";
  // The lower limit of 0.2 s is 10 cycles at 20 ms, so a step much above 0.1 fails as too abrupt.
  EXPECT_GE(cycles * cycleSeconds, 0.2) << "a blend, not a jump";
}
