// The special-action player: timing of keyframes, which request starts and
// ends an action, robot-type variants, the generated action.

#include "modules/motion/representations/MotionRequest.h"
#include "modules/motionlearn/representations/GeneratedSpecialAction.h"
#include "modules/simulation/representations/BeamRequest.h"
#include "modules/simulation/representations/FrameInfo.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/simulation/representations/SimsparkInfo.h"

#include "modules/motion/representations/SpecialActionId.h"
#include "modules/motion/representations/SpecialActionsOutput.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <string>

using testsupport::ModuleHarness;

namespace
{
// Joint angles are in radians while the action files hold degrees; dividing an angle by this gives
// degrees.
constexpr float degree = static_cast<float>(3.141592653589793 / 180.0);

// Each zero is followed by a space, so the pieces of a keyframe line can be joined without
// separators.
std::string zeros(int count)
{
  std::string text;
  for(int i = 0; i < count; ++i)
    text += "0 ";
  return text;
}

// A keyframe with both shoulder pitches (joints 2 and 6) at `arms` degrees.
std::string armsKeyframe(int arms, int duration)
{
  const std::string a = std::to_string(arms) + " ";
  // 12 + 1 + 3 + 1 + 3 = 20 angles, then the duration in ms as the 21st number. Counted from 0,
  // value 12 drives joint 2 and value 16 drives joint 6.
  return zeros(12) + a + zeros(3) + a + zeros(3) + std::to_string(duration) + "\n";
}

// A keyframe with the left knee (joint 13) at `knee` degrees; tells the actions apart.
std::string kneeKeyframe(int knee, int duration)
{
  // 3 + 1 + 16 = 20 angles and the duration: value 3 drives joint 13, so the order in the file is
  // not the order of the joint indices.
  return zeros(3) + std::to_string(knee) + " " + zeros(16) + std::to_string(duration) + "\n";
}

class SpecialActionsTest : public ::testing::Test
{
protected:
  void SetUp() override { makeHarness(); }

  // A valid player at 1 s, nothing requested.
  void makeHarness()
  {
    harness = std::make_unique<ModuleHarness>("[main]\nSpecialActions SpecialActionsOutput\n");
    setTime(1000);
    harness->set<PlayerInfo>().isValid = true;
    harness->setDefaults<MotionRequest, BeamRequest, SimsparkInfo>();
  }

  // Files are written before the harness starts; the player loads them in its first cycle.
  void start(bool withGenerated = false)
  {
    // Must be asked for before init; without it the player runs with no generated action at all,
    // which is what the request for action 15 in RequestsMapToActions relies on.
    if(withGenerated)
      harness->set<GeneratedSpecialAction>();
    for(const auto& [path, content] : files)
      harness->writeFile(path, content);
    // A failed ASSERT returns from this helper but not from the test that called it.
    ASSERT_TRUE(harness->init());
  }

  // Sets both forms of the clock together, e.g. 1050 ms and 1.05 s, so they cannot disagree.
  void setTime(int timeMs)
  {
    FrameInfo& frameInfo = harness->set<FrameInfo>();
    frameInfo.timeMs = timeMs;
    frameInfo.time = timeMs / 1000.;
  }

  // One cycle at the current input time, then the clock moves on by 20 ms.
  const SpecialActionsOutput& cycle()
  {
    // The first cycle of a test sees 1000 ms, the next 1020 ms. A setTime between two cycles
    // replaces the step already made here, which is how a test produces a late frame.
    harness->runCycles(1);
    setTime(harness->fed<FrameInfo>().timeMs + 20);
    return *harness->get<SpecialActionsOutput>();
  }

  GeneratedSpecialAction& generated() { return harness->fed<GeneratedSpecialAction>(); }

  std::string cycleOutput()
  {
    // Runs a full cycle, so the clock moves on here too; the result is read through output()
    // afterwards.
    return ModuleHarness::captureOutput([&] { cycle(); });
  }

  const SpecialActionsOutput& output() const { return *harness->get<SpecialActionsOutput>(); }
  float arms() const { return output().joints[2].angle / degree; }
  float knee() const { return output().joints[13].angle / degree; }

  void request(int motion, int specialAction = 0)
  {
    harness->fed<MotionRequest>().motion = motion;
    harness->fed<MotionRequest>().specialActionRequest = specialAction;
  }

  // Pairs of path and content, the path relative to the harness's working directory. They reach
  // the disk in start(), so later changes to this list have no effect.
  std::vector<std::pair<std::string, std::string>> files;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(SpecialActionsTest, StandRepeatsItsTwoKeyframes)
{
  // The first keyframe is shown in the very first cycle, its 100 ms unused. The way to -90 takes
  // 200 ms, so each 20 ms cycle adds -9 degrees.
  files = {{"actions/stand.act", zeros(20) + "100\n" + armsKeyframe(-90, 200)}};
  start();
  request(MotionId::STAND);
  // The eleventh value is the second keyframe, reached after 200 ms; the cycle after it jumps back
  // to the first keyframe, without moving there.
  const float expected[] = {0.f, -9.f, -18.f, -27.f, -36.f, -45.f, -54.f, -63.f, -72.f, -81.f, -90.f, 0.f, -9.f};
  for(int i = 0; i < 13; ++i)
  {
    const SpecialActionsOutput& out = cycle();
    EXPECT_TRUE(out.active) << i;
    EXPECT_EQ(out.executedSpecialAction, SpecialActionId::STAND) << i;
    EXPECT_NEAR(out.joints[2].angle / degree, expected[i], 1e-4) << "t0 + " << 20 * i;
    EXPECT_NEAR(out.joints[6].angle / degree, expected[i], 1e-4) << "t0 + " << 20 * i;
    EXPECT_EQ(out.joints[0].angle, 0.f);
    for(int joint = 0; joint < 22; ++joint)
      EXPECT_EQ(out.joints[joint].hardness, 1.f);
  }
}

TEST_F(SpecialActionsTest, TransitionsFollowTheFrameClock)
{
  // Keyframes K0, K1 of durations 100 and 200 started at 1000 ms.
  files = {{"actions/kick_right.act", armsKeyframe(0, 100) + armsKeyframe(-90, 200)}};
  start();
  request(MotionId::KICK_RIGHT);
  cycle();
  EXPECT_EQ(arms(), 0.f);
  request(MotionId::WALK); // an action that started plays to its end
  // The nine cycles run from 1020 to 1180 ms, each a tenth of the 200 ms transition.
  for(int step = 1; step <= 9; ++step)
  {
    EXPECT_TRUE(cycle().active);
    EXPECT_NEAR(arms(), -9.f * step, 1e-4) << 1000 + 20 * step;
  }
  EXPECT_TRUE(cycle().active); // 1200: K1 reached
  EXPECT_FLOAT_EQ(arms(), -90.f);
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::KICK_RIGHT);
  EXPECT_FALSE(cycle().active); // 1220
  EXPECT_FLOAT_EQ(arms(), -90.f); // an inactive cycle leaves the joints as they were
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::KICK_RIGHT);
}

TEST_F(SpecialActionsTest, LateFramesDoNotCarryOvershoot)
{
  // The middle keyframe is due 30 ms after the first one, a time that no cycle of this test hits.
  files = {{"actions/kick_left.act", armsKeyframe(0, 100) + armsKeyframe(-90, 30) + armsKeyframe(0, 100)}};
  start();
  request(MotionId::KICK_LEFT);
  cycle(); // 1000: K0
  setTime(1050);
  cycle(); // 1050: K1 reached although 20 ms late; the next transition starts now
  EXPECT_FLOAT_EQ(arms(), -90.f);
  setTime(1100);
  cycle();
  // Counted from 1050 ms, 50 of 100 ms have passed, which is half the way from -90 to 0. Had the
  // 20 ms of lateness been carried over, 70 ms would count and the arms would stand at -27.
  EXPECT_NEAR(arms(), -45.f, 1e-4);
}

// Every action has a single keyframe, so it is over after one cycle and each case starts with no
// action playing. The knee angle is the negated id, which proves that the right file was played
// and not just that the right id was reported.
TEST_F(SpecialActionsTest, RequestsMapToActions)
{
  struct Case
  {
    int motion;
    int specialAction;
    int expected; // SpecialActionId::NONE: inactive
  };
  const Case cases[] = {
    {MotionId::KICK_RIGHT, 0, SpecialActionId::KICK_RIGHT},
    {MotionId::KICK_LEFT, 0, SpecialActionId::KICK_LEFT},
    {MotionId::KICK_RIGHT_6M, 0, SpecialActionId::KICK_RIGHT_6M},
    {MotionId::KICK_LEFT_6M, 0, SpecialActionId::KICK_LEFT_6M},
    {MotionId::STAND, 7, SpecialActionId::STAND},
    {MotionId::SPECIAL_ACTION, 9, 9},
    {MotionId::SPECIAL_ACTION, 14, 14},
    {MotionId::SPECIAL_ACTION, 15, SpecialActionId::NONE}, // no generated action built
    {MotionId::SPECIAL_ACTION, 16, SpecialActionId::NONE},
    {MotionId::SPECIAL_ACTION, 17, SpecialActionId::NONE},
    {MotionId::SPECIAL_ACTION, -1, SpecialActionId::NONE},
    {MotionId::WALK, 3, SpecialActionId::NONE},
    {MotionId::DEAD, 0, SpecialActionId::NONE},
    {MotionId::KICK_2, 0, SpecialActionId::NONE},
  };
  // The position in this list is used as the action's id, so the order has to match
  // SpecialActionId.
  const char* names[] = {"stand", "stand_up_front", "stand_up_back", "kick_right", "kick_left", "kick_right_6m",
                         "kick_left_6m", "kick_right_small_forward", "kick_left_small_forward", "kick_right_side",
                         "kick_left_side", "kick_right_forward_side", "kick_left_forward_side",
                         "kick_right_forward_side_90", "kick_left_forward_side_90"};
  for(int id = 0; id < 15; ++id)
    files.push_back({std::string("actions/") + names[id] + ".act", kneeKeyframe(-id, 100)});
  start();
  for(const Case& c : cases)
  {
    request(c.motion, c.specialAction);
    const std::string printed = cycleOutput();
    // Ids outside the range, such as -1 or 17, must be turned down without a message.
    EXPECT_EQ(printed, "") << c.motion << "/" << c.specialAction;
    EXPECT_EQ(output().active, c.expected != SpecialActionId::NONE) << c.motion << "/" << c.specialAction;
    if(c.expected != SpecialActionId::NONE)
    {
      EXPECT_EQ(output().executedSpecialAction, c.expected);
      EXPECT_NEAR(knee(), static_cast<float>(-c.expected), 1e-4);
    }
  }
}

TEST_F(SpecialActionsTest, StandGivesWayAtOnce)
{
  // The second stand keyframe takes 1000 ms, so the stand is certainly still in motion when the
  // kick is requested after two cycles.
  files = {{"actions/stand.act", kneeKeyframe(-10, 100) + kneeKeyframe(-20, 1000)},
           {"actions/kick_left.act", kneeKeyframe(-40, 100) + kneeKeyframe(-50, 100)}};
  start();
  request(MotionId::STAND);
  cycle();
  cycle();
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::STAND);
  request(MotionId::KICK_LEFT);
  EXPECT_TRUE(cycle().active);
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::KICK_LEFT);
  EXPECT_FLOAT_EQ(knee(), -40.f);

  // The stand restarts from its first keyframe afterwards.
  request(MotionId::STAND);
  // The kick started at 1040 ms and reaches its second keyframe at 1140 ms, so the stand is back
  // at 1160 ms, in the sixth cycle. The limit of 10 keeps a failure from looping forever.
  for(int i = 0; i < 10 && output().executedSpecialAction != SpecialActionId::STAND; ++i)
    cycle();
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::STAND);
  EXPECT_FLOAT_EQ(knee(), -10.f);
}

TEST_F(SpecialActionsTest, OtherActionsIgnoreNewRequests)
{
  files = {{"actions/kick_right.act", kneeKeyframe(-10, 100) + kneeKeyframe(-20, 100)},
           {"actions/stand.act", kneeKeyframe(-30, 100)}};
  start();
  request(MotionId::KICK_RIGHT);
  cycle();
  request(MotionId::STAND);
  // The kick started at 1000 ms; these cycles run from 1020 to 1100 ms, where its last keyframe is
  // reached. The pending stand request is served in the cycle right after.
  for(int i = 0; i < 5; ++i)
    EXPECT_EQ(cycle().executedSpecialAction, SpecialActionId::KICK_RIGHT) << i;
  EXPECT_EQ(cycle().executedSpecialAction, SpecialActionId::STAND);
}

// A stand-up started on a robot that then rolled over is useless: the other one
// takes over at once and moves to its first keyframe from the posture left, in
// 200 ms, however long the first one played. Nothing else ends a stand-up, and a
// stand-up request does not end a kick.
TEST_F(SpecialActionsTest, StandUpsGiveWayToEachOther)
{
  // The knee angles of the files do not overlap, and the second keyframes take 2000 ms, so a
  // stand-up is still under way after 60 cycles (1200 ms).
  files = {{"actions/stand_up_back.act", kneeKeyframe(-10, 100) + kneeKeyframe(-20, 2000)},
           {"actions/stand_up_front.act", kneeKeyframe(-40, 100) + kneeKeyframe(-50, 2000)},
           {"actions/kick_left.act", kneeKeyframe(-60, 100) + kneeKeyframe(-70, 2000)}};
  start();
  const struct
  {
    int playing;
    int other;
    int cyclesPlayed;
    float otherFirstKnee;
  } cases[] = {{SpecialActionId::STAND_UP_BACK, SpecialActionId::STAND_UP_FRONT, 10, -40.f},
               {SpecialActionId::STAND_UP_FRONT, SpecialActionId::STAND_UP_BACK, 10, -10.f},
               {SpecialActionId::STAND_UP_BACK, SpecialActionId::STAND_UP_FRONT, 60, -40.f},
               {SpecialActionId::STAND_UP_FRONT, SpecialActionId::STAND_UP_BACK, 60, -10.f}};
  for(const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.playing << " after " << c.cyclesPlayed << " cycles");
    request(MotionId::SPECIAL_ACTION, c.playing);
    // Needed for the first case. Later cases begin with the stand-up that the previous case
    // switched to, which has just reached its first keyframe, so the loop ends without running a
    // cycle.
    for(int i = 0; i < 200 && output().executedSpecialAction != c.playing; ++i)
      cycle();
    ASSERT_EQ(output().executedSpecialAction, c.playing);
    for(int i = 0; i < c.cyclesPlayed; ++i)
    {
      // Walking or standing requests do not end a stand-up.
      request(i % 2 ? MotionId::STAND : MotionId::WALK);
      EXPECT_EQ(cycle().executedSpecialAction, c.playing);
    }
    // In the first case 200 of 2000 ms have passed on the way from -10 to -20, so the knee is left
    // at -11.
    const float left = knee();
    request(MotionId::SPECIAL_ACTION, c.other);
    EXPECT_TRUE(cycle().active);
    EXPECT_EQ(output().executedSpecialAction, c.other);
    // The cycle that switches still shows the old posture, because no time of the 200 ms has
    // passed yet.
    EXPECT_FLOAT_EQ(knee(), left);
    for(int i = 0; i < 3; ++i)
      cycle();
    // After 60 of 200 ms, 30 % of the way is done: in the first case -11 - 29 * 0.3 = -19.7.
    EXPECT_NEAR(knee(), left + (c.otherFirstKnee - left) * 60.f / 200.f, 1e-3);
    for(int i = 0; i < 6; ++i)
      cycle();
    // At 180 ms the knee must still be short of the keyframe (-37.1 against -40 in the first
    // case); the next cycle completes the 200 ms. Together the two checks pin down the duration.
    EXPECT_GT(std::abs(knee() - c.otherFirstKnee), 0.1f);
    cycle();
    EXPECT_FLOAT_EQ(knee(), c.otherFirstKnee);
  }

  request(MotionId::KICK_LEFT);
  // The stand-up still playing first has to finish its 2000 ms, about 100 cycles, before the kick
  // can start.
  for(int i = 0; i < 200 && output().executedSpecialAction != SpecialActionId::KICK_LEFT; ++i)
    cycle();
  request(MotionId::SPECIAL_ACTION, SpecialActionId::STAND_UP_FRONT);
  EXPECT_EQ(cycle().executedSpecialAction, SpecialActionId::KICK_LEFT);
}

// A stand-up whose file is empty cannot take over; the action started next shows
// its first keyframe at once instead of moving there from the posture left.
TEST_F(SpecialActionsTest, TakeOverWithoutKeyframesLeavesTheNextActionAlone)
{
  // No file is written for stand_up_back, so that action has no keyframes.
  files = {{"actions/stand_up_front.act", kneeKeyframe(-40, 100) + kneeKeyframe(-50, 2000)},
           {"actions/kick_left.act", kneeKeyframe(-60, 100) + kneeKeyframe(-70, 2000)}};
  start();
  request(MotionId::SPECIAL_ACTION, SpecialActionId::STAND_UP_FRONT);
  for(int i = 0; i < 200 && output().executedSpecialAction != SpecialActionId::STAND_UP_FRONT; ++i)
    cycle();
  for(int i = 0; i < 20; ++i)
    cycle();
  request(MotionId::SPECIAL_ACTION, SpecialActionId::STAND_UP_BACK);
  // The failed switch still ends the stand-up that was playing: the output turns inactive instead
  // of going on with it.
  EXPECT_FALSE(cycle().active);
  request(MotionId::KICK_LEFT);
  EXPECT_EQ(cycle().executedSpecialAction, SpecialActionId::KICK_LEFT);
  // The stand-up was left at -42 (400 of 2000 ms). A start from the posture left, still pending
  // from the failed switch, would show that angle here instead of -60.
  EXPECT_FLOAT_EQ(knee(), -60.f);
}

TEST_F(SpecialActionsTest, BeamShowsTheFirstKeyframe)
{
  files = {{"actions/stand.act", armsKeyframe(0, 100) + armsKeyframe(-90, 200)}};
  start();
  request(MotionId::STAND);
  cycle();
  cycle();
  // Makes sure that the stand has left its first keyframe (it is at -9), or the return to 0 below
  // would prove nothing.
  EXPECT_LT(arms(), -1.f);
  harness->fed<BeamRequest>().active = true;
  for(int i = 0; i < 5; ++i)
  {
    EXPECT_TRUE(cycle().active);
    EXPECT_EQ(arms(), 0.f) << i;
  }
  harness->fed<BeamRequest>().active = false;
  cycle();
  // The last cycle with the beam counts as the start of the transition: one cycle later 20 of 200
  // ms have passed, however long the beam lasted.
  EXPECT_NEAR(arms(), -9.f, 1e-4);
}

TEST_F(SpecialActionsTest, FaultyFilesGiveInactiveOutput)
{
  // Three faults: an empty file, one with just a comment, and one whose third keyframe has the
  // duration 500.0 where an integer is required.
  files = {{"actions/stand.act", ""},
           {"actions/kick_left.act", "# nothing here\n"},
           {"actions/kick_right.act", armsKeyframe(0, 100) + armsKeyframe(-90, 100) + zeros(20) + "500.0\n"}};
  start();
  // Loading prints only the syntax error, once.
  request(MotionId::STAND);
  // The message belongs to kick_right.act although the stand is requested, since all files are
  // read in the first cycle.
  EXPECT_EQ(cycleOutput(), "Fehler: syntax error, unexpected FLOAT, expecting POSINT\n");
  EXPECT_FALSE(output().active);
  // The 6 m kick has no file at all, which is treated like an empty one and reported nowhere.
  for(int motion : {MotionId::KICK_LEFT, MotionId::KICK_RIGHT_6M})
  {
    request(motion);
    EXPECT_EQ(cycleOutput(), "");
    EXPECT_FALSE(output().active) << motion;
  }
  // The keyframes before the error play.
  request(MotionId::KICK_RIGHT);
  std::string printed;
  // The first cycle shows the first keyframe, the sixth comes 100 ms later and reaches -90. The
  // action then ends, so nothing of the faulty third keyframe was kept.
  for(int i = 0; i < 6; ++i)
  {
    printed += cycleOutput();
    EXPECT_TRUE(output().active) << i;
  }
  EXPECT_FLOAT_EQ(arms(), -90.f);
  request(MotionId::WALK);
  EXPECT_FALSE(cycle().active);
  EXPECT_EQ(printed, "");
}

TEST_F(SpecialActionsTest, UnreadableFileDoesNotEndTheProgram)
{
  files = {{"actions/kick_left.act", kneeKeyframe(-40, 100)}};
  start();
  // Has to happen after start(), which creates the actions directory by writing the kick, and
  // before the first cycle, which reads the files. A directory can be opened like a file, but
  // reading from it fails.
  ASSERT_EQ(mkdir((harness->workDir() + "/actions/stand.act").c_str(), 0700), 0);
  request(MotionId::STAND);
  EXPECT_EQ(cycleOutput(), "Could not read actions/stand.act: input in flex scanner failed (Is a directory)\n");
  EXPECT_FALSE(output().active);
  request(MotionId::KICK_LEFT);
  EXPECT_TRUE(cycle().active);
  EXPECT_FLOAT_EQ(knee(), -40.f);
}

TEST_F(SpecialActionsTest, RobotTypeVariantComesFirst)
{
  struct Case
  {
    int robotType;
    const char* variant; // null: no variant file
    float expectedKnee;
  };
  const Case cases[] = {
    {1, "variant", -11.f},
    {0, "variant", -10.f},   // a variant for another type
    {1, nullptr, -10.f},
    {1, "", -10.f},          // empty variant
    {1, "1 2 3", -10.f},     // no complete keyframe
  };
  for(const Case& c : cases)
  {
    files = {{"actions/kick_left.act", kneeKeyframe(-10, 100)}};
    // The variant is always written for type 1; the text "variant" stands for a valid keyframe,
    // anything else is the literal content of the file.
    if(c.variant)
      files.push_back({"actions/kick_left.act.1", std::string(c.variant) == "variant" ? kneeKeyframe(-11, 100) : c.variant});
    // The files are read once per player, so each case needs a new harness, and the robot type has
    // to be set before its first cycle.
    makeHarness();
    harness->fed<SimsparkInfo>().robotType = c.robotType;
    start();
    request(MotionId::KICK_LEFT);
    ModuleHarness::captureOutput([&] { cycle(); });
    EXPECT_TRUE(output().active);
    EXPECT_FLOAT_EQ(knee(), c.expectedKnee) << c.robotType << " " << (c.variant ? c.variant : "none");
    // makeHarness builds the new harness before the assignment destroys the old one; the reset
    // makes sure that a harness that has run is gone by then.
    harness.reset();
  }
}

TEST_F(SpecialActionsTest, WaitsForValidPlayerInfoBeforeLoading)
{
  files = {{"actions/stand.act", kneeKeyframe(-10, 100)}};
  harness->fed<PlayerInfo>().isValid = false;
  start();
  request(MotionId::STAND);
  cycle();
  EXPECT_FALSE(output().active);
  // Files are read only once the player is known.
  harness->writeFile("actions/stand.act", kneeKeyframe(-25, 100));
  harness->fed<PlayerInfo>().isValid = true;
  EXPECT_TRUE(cycle().active);
  EXPECT_FLOAT_EQ(knee(), -25.f);
  // ...and only once.
  harness->writeFile("actions/stand.act", kneeKeyframe(-35, 100));
  // The single keyframe of the stand starts over in this cycle, and it still comes from the
  // content read first.
  EXPECT_TRUE(cycle().active);
  EXPECT_FLOAT_EQ(knee(), -25.f);
}

TEST_F(SpecialActionsTest, GeneratedActionReplacesItsKind)
{
  files = {{"actions/kick_right.act", kneeKeyframe(-10, 100)}};
  // 44 values: two keyframes, the last two values are ignored.
  std::vector<float> values(44, 0.f);
  // The values are laid out as in a file: 20 angles in degrees and a duration in ms, so the second
  // keyframe starts at index 21 and its duration is at 41.
  values[3] = -60.f;   // joint 13, first keyframe
  values[20] = 100.f;  // duration
  values[21 + 3] = -80.f;
  values[21 + 12] = 30.f; // joint 2
  values[41] = 100.f;
  values[42] = 5.f;
  values[43] = 5.f;
  start(true);
  generated().values = values;
  generated().timeStamp = 500;
  generated().kind = SpecialActionId::KICK_RIGHT;

  request(MotionId::KICK_RIGHT);
  EXPECT_TRUE(cycle().active);
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::GENERATED);
  // The generated keyframe has -60 where the file has -10, so the angle tells which one plays.
  EXPECT_FLOAT_EQ(knee(), -60.f);
  EXPECT_EQ(output().joints[0].angle, 0.f);
  EXPECT_EQ(output().joints[2].angle, 0.f);
  cycle();
  cycle();
  // -60 - 20 * 0.4 = -68.
  EXPECT_NEAR(knee(), -68.f, 1e-4); // 40 ms of 100

  // A newer time stamp restarts the playing action with the new keyframes.
  generated().values[3] = -20.f;
  // The knee was at -68 in the middle of the transition; the restart jumps to the new first
  // keyframe instead of moving there.
  generated().timeStamp = 600;
  EXPECT_TRUE(cycle().active);
  EXPECT_FLOAT_EQ(knee(), -20.f);
  for(int i = 0; i < 5; ++i)
    cycle();
  EXPECT_FLOAT_EQ(knee(), -80.f);
  EXPECT_NEAR(output().joints[2].angle / degree, 30.f, 1e-4);
  request(MotionId::WALK);
  EXPECT_FALSE(cycle().active);

  // Other kinds play from their files.
  generated().kind = SpecialActionId::KICK_LEFT;
  // The generated values are unchanged and still valid; just their kind no longer matches the
  // request.
  request(MotionId::KICK_RIGHT);
  EXPECT_TRUE(cycle().active);
  EXPECT_EQ(output().executedSpecialAction, SpecialActionId::KICK_RIGHT);
}

TEST_F(SpecialActionsTest, GeneratedActionEmptiedWhilePlayingEnds)
{
  // Exactly two keyframes of 21 values, all angles 0. The durations have to be set, and the action
  // must last beyond its first cycle so that it is still playing when it is emptied.
  std::vector<float> values(42, 0.f);
  values[20] = 100.f;
  values[41] = 100.f;
  start(true);
  generated().values = values;
  generated().timeStamp = 500;
  // The generated action can also be requested by its own id, without replacing another kind.
  request(MotionId::SPECIAL_ACTION, SpecialActionId::GENERATED);
  EXPECT_TRUE(cycle().active);
  generated().values.clear();
  // The newer time stamp makes the player take over the empty list. With no keyframe to restart
  // from, the action ends in that cycle, without a message.
  generated().timeStamp = 600;
  EXPECT_EQ(cycleOutput(), "");
  EXPECT_FALSE(output().active);
}
