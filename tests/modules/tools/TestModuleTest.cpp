/*
 * Drives the Test module through a harness, one set of provided representations at a time, and
 * compares what it writes with fed buttons, forces, fall states, odometry and clock values. Most
 * tests write the keys, start a harness, change the inputs, run a cycle and read the result. The
 * start of the demonstration, its greeting flag and the first ground contact are static members
 * that outlive a harness, so they are reset before each test and before each row of several
 * tables. The clock is also moved by hand, which lets the time limits be checked to the
 * millisecond. The host name tests rename the machine only in child processes with a host name of
 * their own.
 */
#include "ToolsFeeds.h"

#include "modules/modeling/representations/LocalOtherRobots.h"
#include "modules/modeling/representations/LocalRobotPose.h"
#include "modules/modeling/representations/OtherRobots.h"
#include "modules/motion/representations/HeadMotionRequest.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/representations/Gamestate.h"
#include "modules/simulation/representations/PlayerInfo.h"
#include "modules/skills/representations/ActiveFoot.h"
#include "modules/skills/representations/SkillRequest.h"
#include "modules/teamcom/representations/TeamOtherRobots.h"
#include "modules/tools/Test.h"
#include "modules/body/representations/JointCalibration.h"
#include "modules/simulation/representations/JointId.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::ModuleHarness;
using namespace toolstest;

namespace
{
// Holds one harness at a time and the static state of the module under test. The module has to be
// written as ::Test here, because inside a class derived from ::testing::Test the plain name Test
// means the base class.
class TestModuleTest : public ::testing::Test
{
protected:
  // Static members keep their values from one harness to the next, so a demonstration or contact
  // from an earlier run would otherwise still count. For the contact time, -1 means no contact
  // yet, since 0 is a valid time. Tests that loop over a table call this by hand for each row.
  void SetUp() override
  {
    ::Test::demoStartTime = 0;
    ::Test::greetingSaid = false;
    ::Test::firstContactTime = -1;
  }

  void TearDown() override
  {
    // An empty string means the test never replaced PATH, so there is nothing to restore.
    if(!savedPath.empty())
      setenv("PATH", savedPath.c_str(), 1);
  }

  /** A harness with Test providing `provided` and the fed inputs; config/Test.cfg as given. */
  void start(const std::vector<std::string>& provided, const std::string& testConfig = "", bool buttons = true,
             bool forces = true)
  {
    harness.reset(); // one harness runs at a time
    std::vector<std::string> lines;
    for(const std::string& representation : provided)
      lines.push_back("Test " + representation);
    harness = std::make_unique<ModuleHarness>(processConfig(lines));
    // ButtonState and ForceData are added separately below, so a test can leave either out and see
    // how the module copes without that input.
    feedTestInputs(*harness);
    if(buttons)
      harness->set<ButtonState>();
    if(forces)
      harness->set<ForceData>();
    // The keys must be in the file before init.
    harness->writeFile("config/Test.cfg", testConfig);
    ASSERT_TRUE(harness->init());
  }

  /** One cycle; the clock then moves on by 20 ms. */
  void cycle()
  {
    // The module sees the time as it was before the advance. A test that needs the time of a cycle
    // must therefore read it before calling cycle().
    harness->runCycles(1);
    advanceTime(*harness, 20);
  }

  /** Press and release of the chest button: two cycles; the second (release) one switches. */
  void pressChest()
  {
    harness->fed<ButtonState>().chest = true;
    cycle();
    harness->fed<ButtonState>().chest = false;
    cycle();
  }

  /**
   * Puts a "say" program first on the PATH that appends its words to a file,
   * so the greeting can be seen without a speech program.
   */
  std::string installFakeSay()
  {
    // The harness must already be started, because the program and its output file live in its
    // work directory.
    const std::string bin = harness->workDir() + "/bin";
    const std::string said = harness->workDir() + "/said.txt";
    // Each call appends one line with all its arguments joined by blanks, so the number of lines
    // is the number of greetings.
    harness->writeFile("bin/say", "#!/bin/sh\necho \"$@\" >> '" + said + "'\n");
    chmod((bin + "/say").c_str(), 0755);
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH stays behind the new directory, so other programs are still found. The copy in
    // savedPath lets TearDown undo this.
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    return said;
  }

  /** The lines the fake "say" wrote, after waiting up to 2 s for `count` of them (it runs in the background). */
  static std::vector<std::string> saidLines(const std::string& file, std::size_t count)
  {
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    do
    {
      // The whole file is read again on each pass, so lines from the previous pass must be dropped
      // or they would be counted twice.
      lines.clear();
      std::ifstream in(file);
      for(std::string line; std::getline(in, line);)
        lines.push_back(line);
      if(lines.size() >= count)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while(std::chrono::steady_clock::now() < end);
    // On a timeout this may hold fewer lines than asked for, and it can also hold more, so callers
    // check the size themselves.
    return lines;
  }

  // These look the representation up in the current harness on each call. References taken from
  // them must not be kept across start(), which destroys that harness.
  MotionRequest& motion() { return *harness->get<MotionRequest>(); }
  SkillRequest& skill() { return *harness->get<SkillRequest>(); }

  std::unique_ptr<ModuleHarness> harness;
  std::string savedPath;
};
} // namespace

TEST_F(TestModuleTest, StandsWhileStoppedAndTheChestButtonSwitchesTheRun)
{
  start({"MotionRequest"}, "walkRequest=1\nwalkRequest_x=100\nwalkRequest_y=-20\nwalkRequest_r=0.25\n");
  // Stopped: only the motion is written, whatever the keys say.
  for(int i = 0; i < 3; ++i)
  {
    cycle();
    EXPECT_EQ(motion().motion, MotionId::STAND);
    EXPECT_EQ(motion().walkRequest, Pose2D());
    EXPECT_EQ(motion().complexWalkRequest.speed, Pose2D());
  }

  // Holding the button changes nothing; releasing it starts the run.
  harness->fed<ButtonState>().chest = true;
  // Two cycles with the button held show that neither the press nor its duration switches the run.
  cycle();
  cycle();
  EXPECT_EQ(motion().motion, MotionId::STAND);
  harness->fed<ButtonState>().chest = false;
  cycle();
  EXPECT_EQ(motion().motion, MotionId::WALK);
  // Pose2D takes the rotation first, so the keys x=100, y=-20 and r=0.25 appear as (0.25, 100,
  // -20).
  EXPECT_EQ(motion().walkRequest, Pose2D(0.25, 100.0, -20.0));
  EXPECT_EQ(motion().complexWalkRequest.mode, WalkRequest::speedMode);
  EXPECT_EQ(motion().complexWalkRequest.speed, Pose2D(0.25, 100.0, -20.0));

  // The next press and release stops it; the walk request is left as it was.
  pressChest();
  EXPECT_EQ(motion().motion, MotionId::STAND);
  EXPECT_EQ(motion().walkRequest, Pose2D(0.25, 100.0, -20.0));
  pressChest();
  EXPECT_EQ(motion().motion, MotionId::WALK);
}

TEST_F(TestModuleTest, WithoutButtonsTheDemonstrationStaysStoppedAndSaysSoOnce)
{
  start({"MotionRequest"}, "walkRequest=1\n", false);
  // The complete output of five cycles is compared with a single message, so a repetition would
  // fail the test as much as a missing one.
  const std::string output = ModuleHarness::captureOutput([&] {
    for(int i = 0; i < 5; ++i)
      cycle();
  });
  EXPECT_EQ(motion().motion, MotionId::STAND);
  const std::string message =
    "Test: no ButtonState (it needs a \"network ButtonState\" line); the demonstration stays stopped.\n";
  EXPECT_EQ(output, message);
}

TEST_F(TestModuleTest, RunningRequestByKeysAndFallPosture)
{
  struct Case
  {
    const char* keys;
    FallOrientation orientation;
    int motion;
    int specialAction;
  };
  // The rows show how the choices build on each other. The posture first selects stand 0 or
  // stand-up 1 or 2, a walk then changes only the motion, and a valid special action sets motion
  // and id. The demonstration finally changes the motion alone, so its row ends with DEAD but
  // still carries id 3, and the walk while lying on the front still carries id 1.
  const Case cases[] = {
    {"", FallOrientation::upright, MotionId::SPECIAL_ACTION, 0},
    {"", FallOrientation::fallenForwards, MotionId::SPECIAL_ACTION, 1},
    {"", FallOrientation::fallenBackwards, MotionId::SPECIAL_ACTION, 2},
    {"", FallOrientation::fallenSideways, MotionId::SPECIAL_ACTION, 0}, // only front and back get up here
    {"", FallOrientation::tiltedForwards, MotionId::SPECIAL_ACTION, 0},
    {"walkRequest=1\n", FallOrientation::fallenForwards, MotionId::WALK, 1}, // the walk wins over the stand-up
    {"specialActionRequest=1\nspecialActionToUse=5\n", FallOrientation::fallenBackwards, MotionId::SPECIAL_ACTION, 5},
    {"walkRequest=1\nspecialActionRequest=1\nspecialActionToUse=3\n", FallOrientation::upright,
     MotionId::SPECIAL_ACTION, 3},
    {"gafacDemo=1\nspecialActionRequest=1\nspecialActionToUse=3\n", FallOrientation::upright, MotionId::DEAD, 3},
    // An id no action has is ignored: the stand or stand-up chosen before stays.
    {"specialActionRequest=1\nspecialActionToUse=99\n", FallOrientation::fallenBackwards, MotionId::SPECIAL_ACTION, 2},
    {"specialActionRequest=1\nspecialActionToUse=-1\n", FallOrientation::upright, MotionId::SPECIAL_ACTION, 0},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.keys) + " orientation " + std::to_string(static_cast<int>(c.orientation)));
    // Clears what the previous row left in the static members, since gtest runs SetUp only once
    // for the whole table.
    SetUp();
    start({"MotionRequest"}, c.keys);
    setFall(*harness, c.orientation);
    // Each new harness begins stopped and would only stand, so the run has to be switched on
    // before the keys have an effect.
    pressChest();
    EXPECT_EQ(motion().motion, c.motion);
    EXPECT_EQ(motion().specialActionRequest, c.specialAction);
  }
}

TEST_F(TestModuleTest, DemonstrationTimelineAndGreeting)
{
  start({"MotionRequest"}, "gafacDemo=1\n");
  const std::string said = installFakeSay();
  // A start well away from 0 can't be mistaken for the reset value of demoStartTime.
  setTime(*harness, 50000);
  harness->fed<ButtonState>().chest = true;
  cycle();
  harness->fed<ButtonState>().chest = false;
  // Read before the release cycle, which moves the clock on. The press cycle has added 20 ms to
  // 50000, so the timeline starts at 50020.
  const int started = harness->fed<FrameInfo>().timeMs;
  cycle();
  EXPECT_EQ(::Test::demoStartTime.load(), static_cast<unsigned>(started));

  struct Step
  {
    int elapsed;
    int motion;
    double x;
  };
  // Both sides of each change are covered: motionless up to 3999 ms, forwards at 50 from 4000 to
  // 7999 ms, then walking with a zero request from 8000 ms. The greeting needs more than 8200 ms,
  // so at exactly 8200 it is still silent.
  const Step steps[] = {{3999, MotionId::DEAD, 0.0}, {4000, MotionId::WALK, 50.0}, {7999, MotionId::WALK, 50.0},
                        {8000, MotionId::WALK, 0.0}, {8200, MotionId::WALK, 0.0}};
  for(const Step& step : steps)
  {
    setTime(*harness, started + step.elapsed);
    // Runs the cycle directly, because cycle() would also advance the clock that the steps set
    // exactly.
    harness->runCycles(1);
    EXPECT_EQ(motion().motion, step.motion) << step.elapsed;
    if(step.motion == MotionId::WALK)
    {
      EXPECT_EQ(motion().walkRequest, Pose2D(0.0, step.x, 0.0)) << step.elapsed;
    }
  }
  EXPECT_FALSE(::Test::greetingSaid.load()) << "not before 8.2 s";

  setTime(*harness, started + 8201);
  harness->runCycles(1);
  EXPECT_TRUE(::Test::greetingSaid.load());
  // These cycles are all past the greeting time. The flag set by the first greeting has to keep
  // them quiet.
  for(int i = 0; i < 5; ++i)
    cycle();
  std::vector<std::string> lines = saidLines(said, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Hello, I am Nao three from the team veltroons. we appreciate your support.");

  // Stopping and starting again restarts the timeline and re-arms the greeting.
  pressChest();
  EXPECT_EQ(motion().motion, MotionId::STAND);
  pressChest();
  EXPECT_EQ(motion().motion, MotionId::DEAD);
  EXPECT_FALSE(::Test::greetingSaid.load());
  // The release cycle already added 20 ms, so the next cycle runs 9020 ms after the restart, well
  // past the 8200 ms limit.
  advanceTime(*harness, 9000);
  cycle();
  // The fake program appends, so the file holds the greeting of the first run and that of the
  // second.
  EXPECT_EQ(saidLines(said, 2).size(), 2u);
}

TEST_F(TestModuleTest, AMissingSpeechProgramDoesNotMatter)
{
  start({"MotionRequest"}, "gafacDemo=1\n");
  // Stored by hand because installFakeSay isn't used here. Without it TearDown would leave the
  // shortened PATH to later tests.
  savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", harness->workDir().c_str(), 1); // nothing called "say" there
  pressChest();
  advanceTime(*harness, 9000);
  cycle();
  // The flag records that the greeting was attempted, not that it was heard, so a missing program
  // doesn't lead to a new attempt in each cycle.
  EXPECT_TRUE(::Test::greetingSaid.load());
  cycle();
  EXPECT_EQ(motion().motion, MotionId::WALK);
  EXPECT_EQ(motion().walkRequest, Pose2D());
}

TEST_F(TestModuleTest, SkillWaitsForTheFirstContactAndStandsOneSecond)
{
  start({"SkillRequest"}, "moveTo=1\n");
  // Half a newton on each foot is not yet contact: the sum must exceed 1 N.
  harness->fed<ForceData>().vectorLeft = Vector3<>(0.0, 0.0, 0.5);
  // 0.5 N and 0.5 N add up to exactly 1 N, which doesn't exceed the limit.
  harness->fed<ForceData>().vectorRight = Vector3<>(0.0, 0.0, 0.5);
  for(int i = 0; i < 3; ++i)
  {
    cycle();
    EXPECT_EQ(skill().skill, SkillRequest::none);
    EXPECT_EQ(skill().motionRequest.motion, MotionId::STAND);
  }
  EXPECT_EQ(::Test::firstContactTime.load(), -1);

  harness->fed<ForceData>().vectorRight = Vector3<>(0.3, 0.0, 0.6);
  // Taken before cycle() advances the clock, so it is the time the module sees when the contact is
  // made.
  const int contact = harness->fed<FrameInfo>().timeMs;
  cycle();
  EXPECT_EQ(::Test::firstContactTime.load(), contact);
  // Lifting the feet again changes nothing.
  harness->fed<ForceData>().vectorLeft = harness->fed<ForceData>().vectorRight = Vector3<>();
  // The wait counts from the first contact and not from the current forces: at 999 ms the robot
  // still stands, and at 1000 ms the skill begins although the feet are unloaded again.
  setTime(*harness, contact + 999);
  harness->runCycles(1);
  EXPECT_EQ(skill().skill, SkillRequest::none);
  EXPECT_EQ(skill().motionRequest.motion, MotionId::STAND);

  setTime(*harness, contact + 1000);
  harness->runCycles(1);
  EXPECT_EQ(skill().skill, SkillRequest::moveToPos);
  const MoveToRequest& request = skill().moveToRequest;
  EXPECT_TRUE(request.active);
  // Only moveTo was set, so the target comes from the defaults, of which moveTo_x=0.2 is the one
  // that isn't zero.
  EXPECT_EQ(request.target, Pose2D(0.0, 0.2, 0.0));
  EXPECT_FLOAT_EQ(request.tolerance, 0.1f);
  EXPECT_TRUE(request.avoidObstacles);
  EXPECT_FLOAT_EQ(request.ballObstacleRadius, -1.f);
  EXPECT_EQ(skill().motionRequest.motion, MotionId::STAND) << "left as it was";
}

TEST_F(TestModuleTest, SkillChoiceAndFallReactionFirst)
{
  struct Case
  {
    const char* keys;
    FallOrientation orientation;
    int skill;
    int motion;
    int specialAction;
  };
  // A fall replaces whatever skill the keys ask for, while a tilt doesn't. With several keys set,
  // getBall wins. Lying on the side gives stand-up 1 here, unlike in the motion request, where it
  // gives 0. Rows without a fall expect DEAD because the standing phase, which would write STAND,
  // is already over.
  const Case cases[] = {
    {"moveTo=1\nmoveTo_x=-1\nmoveTo_y=2\nmoveTo_r=0.5\n", FallOrientation::upright, SkillRequest::moveToPos,
     MotionId::DEAD, 0},
    {"dribble=1\n", FallOrientation::upright, SkillRequest::dribble, MotionId::DEAD, 0},
    {"moveTo=1\ndribble=1\ngetBall=1\n", FallOrientation::upright, SkillRequest::getBall, MotionId::DEAD, 0},
    {"moveTo=1\ngetBall=1\n", FallOrientation::fallenForwards, SkillRequest::none, MotionId::SPECIAL_ACTION, 1},
    {"dribble=1\n", FallOrientation::fallenBackwards, SkillRequest::none, MotionId::SPECIAL_ACTION, 2},
    {"dribble=1\n", FallOrientation::fallenSideways, SkillRequest::none, MotionId::SPECIAL_ACTION, 1},
    {"dribble=1\n", FallOrientation::tiltedBackwards, SkillRequest::dribble, MotionId::DEAD, 0},
    {"", FallOrientation::upright, SkillRequest::none, MotionId::DEAD, 0},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.keys) + " orientation " + std::to_string(static_cast<int>(c.orientation)));
    SetUp();
    ::Test::firstContactTime = 0; // on the ground long ago
    start({"SkillRequest"}, c.keys);
    setFall(*harness, c.orientation);
    cycle();
    EXPECT_EQ(skill().skill, c.skill);
    EXPECT_EQ(skill().motionRequest.motion, c.motion);
    EXPECT_EQ(skill().motionRequest.specialActionRequest, c.specialAction);
    // Tells whether the row also asked for moveTo, even if another skill won in the end.
    const bool moveTo = std::string(c.keys).find("moveTo=1") != std::string::npos;
    if(c.skill == SkillRequest::moveToPos)
    {
      EXPECT_EQ(skill().moveToRequest.target, Pose2D(0.5, -1.0, 2.0));
    }
    if(c.skill == SkillRequest::dribble || c.skill == SkillRequest::getBall)
    {
      EXPECT_EQ(skill().kickTarget, Pose2D(0.0, 15.0, 0.0)); // centre of the opponent goal line
      // The move request is filled whenever moveTo is set, before a later key replaces the skill.
      // The row with all three keys therefore has the tolerance 0.1 under getBall, and the row
      // with dribble alone doesn't.
      EXPECT_EQ(skill().moveToRequest.tolerance == 0.1f, moveTo);
    }
  }
}

TEST_F(TestModuleTest, WithoutForcesTheContactWaitEndsAtOnceAndIsNotRepeated)
{
  // The last argument leaves ForceData out, so no contact can be measured and the first cycle
  // counts as the contact. The standing second still follows it.
  start({"SkillRequest"}, "dribble=1\n", true, false);
  const int first = harness->fed<FrameInfo>().timeMs;
  cycle();
  EXPECT_EQ(::Test::firstContactTime.load(), first);
  EXPECT_EQ(skill().motionRequest.motion, MotionId::STAND);
  setTime(*harness, first + 1000);
  cycle();
  EXPECT_EQ(skill().skill, SkillRequest::dribble);

  // A new instance (init again) keeps the program's first contact.
  const int now = harness->fed<FrameInfo>().timeMs;
  // SetUp is deliberately not called here: the static contact time has to survive the new harness.
  // That the very first cycle already dribbles shows there is no second standing phase.
  start({"SkillRequest"}, "dribble=1\n", true, true);
  setTime(*harness, now); // the clock goes on
  cycle();
  EXPECT_EQ(skill().skill, SkillRequest::dribble);
  EXPECT_EQ(::Test::firstContactTime.load(), first);
}

TEST_F(TestModuleTest, ConstantProvidersOverwriteEveryCycle)
{
  start({"HeadMotionRequest", "OtherRobots", "LocalOtherRobots", "TeamOtherRobots", "Gamestate", "ActiveFoot"});
  OtherRobotsData::Robot robot;
  robot.unum = 4;
  // The second pass dirties the outputs again, so a provider that wrote its constants only once
  // would be caught.
  for(int i = 0; i < 2; ++i)
  {
    harness->get<OtherRobots>()->teammates = {robot};
    harness->get<LocalOtherRobots>()->opponents = {robot, robot};
    harness->get<TeamOtherRobots>()->teammates = {robot};
    harness->get<TeamOtherRobots>()->opponents = {robot};
    Gamestate& gamestate = *harness->get<Gamestate>();
    gamestate.playmodeInt = PlayMode::beforeKickOff;
    // Only the play mode is forced to playOn. The game time shares the representation and has to
    // come through unchanged.
    gamestate.gametime = 12.5;
    harness->get<HeadMotionRequest>()->pan = 0.3;
    harness->get<HeadMotionRequest>()->tilt = HeadMotionRequest::notRequested;
    harness->get<ActiveFoot>()->leftFoot = true;
    cycle();
    EXPECT_TRUE(harness->get<OtherRobots>()->teammates.empty());
    EXPECT_TRUE(harness->get<LocalOtherRobots>()->opponents.empty());
    EXPECT_TRUE(harness->get<TeamOtherRobots>()->teammates.empty());
    EXPECT_TRUE(harness->get<TeamOtherRobots>()->opponents.empty());
    EXPECT_EQ(gamestate.playmodeInt, PlayMode::playOn);
    EXPECT_EQ(gamestate.gametime, 12.5);
    EXPECT_EQ(harness->get<HeadMotionRequest>()->pan, 0.0);
    EXPECT_EQ(harness->get<HeadMotionRequest>()->tilt, 0.0);
    EXPECT_FALSE(harness->get<ActiveFoot>()->leftFoot);
    EXPECT_EQ(harness->get<ActiveFoot>()->kickPoint, Vector2<>(0.15, -0.04));
  }
}

TEST_F(TestModuleTest, PlayerNumberFromTheFourthCharacterOfTheHostName)
{
  struct Case
  {
    const char* hostName;
    bool logged;
    int unum;
  };
  // The character at index 3 decides: in "nao5abc" it is 5, while in "robot-12" it is a letter,
  // which gives the default of 2. Names shorter than four characters also give 2, but the function
  // then returns false and nothing is logged.
  const Case cases[] = {{"nao5abc", true, 5}, {"abc9", true, 9}, {"nao0", true, 0}, {"naoX", true, 2},
                        {"robot-12", true, 2}, {"nao", false, 2},  {"n5", false, 2},  {"", false, 2}};
  for(const Case& c : cases)
  {
    // No row expects -1, so this start value shows that the number is written in the fallback
    // cases too.
    int unum = -1;
    EXPECT_EQ(::Test::playerNumberFromHostName(c.hostName, unum), c.logged) << c.hostName;
    EXPECT_EQ(unum, c.unum) << c.hostName;
  }

  // This machine's name, through the update and its log line.
  start({"PlayerInfo"});
  harness->enableLog();
  PlayerInfo& playerInfo = *harness->get<PlayerInfo>();
  playerInfo.teamname = "kept";
  playerInfo.unum = 7;
  const std::string output = ModuleHarness::captureOutput([&] { cycle(); });
  // The array is zeroed and one byte is held back from gethostname, so the name ends with a null
  // character even if it fills the buffer.
  char hostName[64] = {};
  ASSERT_EQ(gethostname(hostName, sizeof(hostName) - 1), 0);
  int expected = 2;
  // The expectation is computed from the real name, so the test works on a machine of any name,
  // including one too short to be logged.
  const bool logged = ::Test::playerNumberFromHostName(hostName, expected);
  EXPECT_EQ(playerInfo.unum, expected);
  EXPECT_EQ(playerInfo.teamname, "kept");
  const std::string line = std::string("[Test] hostname: ") + hostName + "  unum: " + std::to_string(expected) + "\n";
  EXPECT_EQ(output.find(line) != std::string::npos, logged) << output;
}

namespace
{
// Whether this process may give a child a host name of its own (root or
// CAP_SYS_ADMIN); asked in a throw-away child.
bool canNameTheHost()
{
  // The new namespace is entered only in the child, so the test process keeps its own. The child
  // leaves with _exit, which skips the exit handlers and buffered output it inherited.
  const pid_t child = fork();
  if(child == 0)
    _exit(unshare(CLONE_NEWUTS) == 0 ? 0 : 1);
  int status = 0;
  // A failed fork gives -1 and ends the expression before waitpid, so the answer is then simply
  // no.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a process of its own: renames the host, runs one PlayerInfo update and
// ends with 0 when the player number is `expected`; the log goes to stderr.
void runUnderHostName(const char* hostName, int expected)
{
  // The separate namespace must come first, as it confines the new name to this process. The exit
  // codes tell failures apart: 2 for no renaming, 3 for a failed init and 1 for a wrong player
  // number.
  if(unshare(CLONE_NEWUTS) != 0 || sethostname(hostName, std::strlen(hostName)) != 0)
    std::_Exit(2);
  ::Test::firstContactTime = -1;
  int status = 3;
  {
    // _Exit skips the exit handlers, so the harness must go (and take its
    // work directory with it) before the child ends.
    ModuleHarness harness(processConfig({"Test PlayerInfo"}));
    feedTestInputs(harness);
    harness.enableLog();
    if(harness.init())
    {
      const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
      // The death test matches its pattern against the child's stderr, so the captured log has to
      // be passed on there. It is flushed because _Exit need not do that.
      std::fprintf(stderr, "%s", output.c_str());
      std::fflush(stderr);
      status = harness.get<PlayerInfo>()->unum == expected ? 0 : 1;
    }
  }
  std::_Exit(status);
}
} // namespace

TEST(TestModuleHostName, ARobotHostNameGivesThePlayerNumberAndALogLine)
{
  if(!canNameTheHost())
    GTEST_SKIP() << "renaming the host in a child needs CAP_SYS_ADMIN";
  // In this style gtest starts the test program afresh for each child instead of carrying on in a
  // plain fork, which matters if the process has other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runUnderHostName("nao5abc", 5), ::testing::ExitedWithCode(0), "\\[Test\\] hostname: nao5abc  unum: 5\n");
  EXPECT_EXIT(runUnderHostName("naoX", 2), ::testing::ExitedWithCode(0), "\\[Test\\] hostname: naoX  unum: 2\n");
}

TEST_F(TestModuleTest, LocalRobotPoseFollowsOdometryWithoutWrappingTheAngle)
{
  start({"LocalRobotPose"}, "robotPoseOdometryUpdates=1\n");
  LocalRobotPose& pose = *harness->get<LocalRobotPose>();
  // An arbitrary value, to show below that the module sets pose and confidence but leaves the
  // validity alone.
  pose.validity = 0.7;

  // Started at zero, the first advance adds the whole odometry so far; from
  // then on every step is taken in the robot frame of the previous one, so the
  // tracked pose is where odometry says the robot went.
  harness->fed<Odometry>().pose = Pose2D(0.5, 1.0, 0.0);
  cycle();
  EXPECT_EQ(pose.pose, Pose2D(0.5, 1.0, 0.0));
  EXPECT_EQ(pose.confidence, 1.0);
  EXPECT_EQ(pose.validity, 0.7);

  // The previous odometry pose was (1, 0) with heading 0.5, so 1 m straight ahead adds cos 0.5 =
  // 0.878 to x and sin 0.5 = 0.479 to y. The turn by another 0.5 comes after the move.
  harness->fed<Odometry>().pose = Pose2D(1.0, 1.0 + std::cos(0.5), std::sin(0.5)); // 1 m ahead, then turned by 0.5 rad
  cycle();
  EXPECT_NEAR(pose.pose.translation.x, 1.0 + std::cos(0.5), 1e-12);
  EXPECT_NEAR(pose.pose.translation.y, std::sin(0.5), 1e-12);
  EXPECT_DOUBLE_EQ(pose.pose.rotation, 1.0);

  // A heading of 4 rad lies beyond pi. Wrapped it would read about -2.283.
  harness->fed<Odometry>().pose = Pose2D(4.0, 0.0, 0.0);
  cycle();
  EXPECT_DOUBLE_EQ(pose.pose.rotation, 4.0) << "summed, not wrapped to [-pi, pi)";
  EXPECT_NEAR(pose.pose.translation.x, 0.0, 1e-12);
  EXPECT_NEAR(pose.pose.translation.y, 0.0, 1e-12);
}

TEST_F(TestModuleTest, FixedRobotPoseIsTheStartOfTheTrackedPose)
{
  struct Case
  {
    const char* keys;
    Pose2D odometry;
    Pose2D expected;
  };
  const double half = std::acos(0.0); // pi/2
  // In the first row the robot starts at (1, 0) facing along y, so 1 m forwards in odometry raises
  // y and not x and ends at (1, 1). The last row has both keys off, so the odometry is ignored and
  // the pose stays zero.
  const Case cases[] = {
    {"robotPoseOdometryUpdates=1\nfixedRobotPose=1\nfixedRobotPose_x=1\nfixedRobotPose_r=1.5707963267948966\n",
     Pose2D(0.0, 1.0, 0.0), Pose2D(half, 1.0, 1.0)},
    {"fixedRobotPose=1\nfixedRobotPose_x=-2\nfixedRobotPose_y=3\nfixedRobotPose_r=4\n", Pose2D(0.5, 1.0, 1.0),
     Pose2D(4.0, -2.0, 3.0)}, // nothing tracked: the fixed pose itself, angle not wrapped
    {"", Pose2D(0.5, 1.0, 1.0), Pose2D()},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.keys);
    SetUp();
    start({"LocalRobotPose"}, c.keys);
    harness->fed<Odometry>().pose = c.odometry;
    cycle();
    const Pose2D& pose = harness->get<LocalRobotPose>()->pose;
    // The position passes through the sine and cosine of a rounded pi/2, so it is compared with a
    // small tolerance.
    EXPECT_NEAR(pose.translation.x, c.expected.translation.x, 1e-12);
    EXPECT_NEAR(pose.translation.y, c.expected.translation.y, 1e-12);
    EXPECT_DOUBLE_EQ(pose.rotation, c.expected.rotation);
  }
}

TEST_F(TestModuleTest, EveryKeyIsAddedToTheConfigurationWithItsDefault)
{
  start({"ActiveFoot"});
  cycle();
  // The file is read only once the harness has stopped. start() wrote it empty, so the keys found
  // in it were added during the run.
  harness->stop();
  // Booleans are written as 0 and 1.
  EXPECT_EQ(harness->readFile("config/Test.cfg"),
            "dribble=0\nfixedRobotPose=0\nfixedRobotPose_r=0\nfixedRobotPose_x=0\nfixedRobotPose_y=0\n"
            "gafacDemo=0\ngetBall=0\nmoveTo=0\nmoveTo_r=0\nmoveTo_x=0.2\nmoveTo_y=0\n"
            "robotPoseOdometryUpdates=0\nspecialActionRequest=0\nspecialActionToUse=0\nwalkRequest=0\n"
            "walkRequest_r=0\nwalkRequest_x=0\nwalkRequest_y=0\n");
}

TEST_F(TestModuleTest, LegSolversGetTheLegJointLimitsOnceTheCalibrationExists)
{
  // Without a calibration in the process the copy waits.
  start({"MotionRequest"});
  cycle();
  cycle();
  EXPECT_FALSE(harness->module<::Test>()->hasLegLimits());

  // Read before the reset, because the fed FrameInfo goes away with its harness.
  const int now = harness->fed<FrameInfo>().timeMs;
  harness.reset();
  // Built by hand, since start() can only list representations provided by Test, and here a second
  // module has to supply the calibration.
  harness =
    std::make_unique<ModuleHarness>(processConfig({"MotionConfigLoader JointCalibration", "Test MotionRequest"}));
  feedTestInputs<ButtonState, ForceData>(*harness);
  setTime(*harness, now); // the clock goes on
  // The file gives degrees and the solvers work in radians: -65 degrees is about -1.134 rad, just
  // below the bound of -1.1 checked at the end.
  harness->writeFile("config/JointCalibration.cfg", "min10=-65\nmax10=40\nmin16=-64\nmax16=41\nmin21=-23\nmax21=44\n");
  ASSERT_TRUE(harness->init());
  cycle();
  const ::Test& test = *harness->module<::Test>();
  ASSERT_TRUE(test.hasLegLimits());
  const JointCalibration& calibration = *harness->get<JointCalibration>();
  // The six joints of a leg are consecutive in the calibration arrays, so solver joint i belongs
  // to the leg's hip yaw-pitch index plus i. Checking both legs would reveal a left and right
  // mix-up, as the file sets limits at different indices.
  for(int i = 0; i < 6; ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(test.getLeftLegIK().getLowerLimit(i), calibration.minAngles[lHipYawPitch + i]);
    EXPECT_EQ(test.getLeftLegIK().getUpperLimit(i), calibration.maxAngles[lHipYawPitch + i]);
    EXPECT_EQ(test.getRightLegIK().getLowerLimit(i), calibration.minAngles[rHipYawPitch + i]);
    EXPECT_EQ(test.getRightLegIK().getUpperLimit(i), calibration.maxAngles[rHipYawPitch + i]);
  }
  EXPECT_LT(test.getLeftLegIK().getLowerLimit(0), -1.1); // -65 degrees from the file, in rad
}
