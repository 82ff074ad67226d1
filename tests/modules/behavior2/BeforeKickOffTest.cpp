// Placement before the kick-off: beamed to the configured spot in most play
// modes, walking there during the opponent's kick-off; 30 x 20 m field.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FormationFeeds.h"
#include "modules/behavior2/BeforeKickOff.h"
#include "modules/motion/representations/SpecialActionId.h"
#include "support/ModuleHarness.h"
#include "support/TestPaths.h"

using formationtest::feedWorld;
using formationtest::World;
using testsupport::ModuleHarness;

namespace
{
// Drives BeforeKickOff alone in a harness. A test calls start(), changes world(), and then lets
// cycle() feed that world and run one module cycle. The harness is not built in SetUp() because
// the configuration file has to be written before init(), and its text differs between tests.
class BeforeKickOffTest : public testing::Test
{
protected:
  // Gives an active situation for a player that is not the striker. One test also calls this by
  // hand to return to the same world between its cases.
  void SetUp() override
  {
    world() = World();
    world().playMode = PlayMode::beforeKickOff;
    world().role = PlayerRole::supporter;
  }

  // With an empty config no file is written, so the module has to fall back on its own default
  // positions.
  void start(const std::string& config = "")
  {
    // The old harness is destroyed first. With the assignment alone, the new one would be built
    // while the old one still exists.
    harness.reset();
    harness = std::make_unique<ModuleHarness>("[main]\nBeforeKickOff BeforeKickOffOutput\n");
    // The module list names just the module under test, so nothing in it provides the inputs. The
    // harness supplies them here, and feedWorld() fills them before a cycle.
    harness->setDefaults<FallState, FieldDimensions, Gamestate, PlayerInfo, PlayerRole, RobotPose>();
    if(!config.empty())
      harness->writeFile("config/BeforeKickOff.cfg", config);
    harness->enableLog(true);
    // A failing ASSERT leaves start() but not the test that called it.
    ASSERT_TRUE(harness->init());
  }

  // The result is a reference into the harness, not a snapshot. A test that compares two cycles
  // has to copy the first result, as the test of the inactive case does.
  const BeforeKickOffOutput& cycle()
  {
    feedWorld(*harness, world());
    // Replaced in each cycle, so a check that a log line is missing speaks of the latest cycle
    // alone.
    lastOutput = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    return *harness->get<BeforeKickOffOutput>();
  }

  World& world() { return theWorld; }

  World theWorld;
  std::unique_ptr<ModuleHarness> harness;
  std::string lastOutput;
};

// Says nothing about the beam request, because standing goes with both outcomes: beamed to the
// spot, or already on it. Callers check the beam themselves.
void expectStand(const BeforeKickOffOutput& output)
{
  EXPECT_TRUE(output.active);
  EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
  EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::STAND);
}

// x and y are metres on the field, not the fractions from the configuration: -0.8 of the 15 m half
// length is expected here as -12.
void expectBeam(const BeforeKickOffOutput& output, double x, double y)
{
  expectStand(output);
  EXPECT_TRUE(output.beamRequest.active);
  EXPECT_DOUBLE_EQ(output.beamRequest.pose.translation.x, x);
  EXPECT_DOUBLE_EQ(output.beamRequest.pose.translation.y, y);
  EXPECT_DOUBLE_EQ(output.beamRequest.pose.rotation, 0.0);
}
} // namespace

// The role matters in one play mode: at the own kick-off the striker is left out, while supporter
// and goalie are still placed.
TEST_F(BeforeKickOffTest, ActiveByPlayModeAndForTheStrikerNotAtTheOwnKickOff)
{
  start();
  struct Case
  {
    int playMode;
    int role;
    bool active;
  };
  // The three ownKickOff rows differ in the role alone, and the striker rows in other modes show
  // that the role does not switch the behaviour off in general.
  const Case cases[] = {
    {PlayMode::beforeKickOff, PlayerRole::striker, true}, {PlayMode::oppKickOff, PlayerRole::striker, true},
    {PlayMode::ownScored, PlayerRole::striker, true},     {PlayMode::oppScored, PlayerRole::supporter, true},
    {PlayMode::ownKickOff, PlayerRole::supporter, true},  {PlayMode::ownKickOff, PlayerRole::goalie, true},
    {PlayMode::ownKickOff, PlayerRole::striker, false},   {PlayMode::playOn, PlayerRole::supporter, false},
    {PlayMode::ownFreeKick, PlayerRole::supporter, false}, {PlayMode::gameOver, PlayerRole::supporter, false},
  };
  // One module instance runs through the whole table, so a result must not depend on the mode of
  // the row before.
  for(const Case& c : cases)
  {
    world().playMode = c.playMode;
    world().role = c.role;
    EXPECT_EQ(cycle().active, c.active) << "mode " << c.playMode << " role " << c.role;
  }
}

TEST_F(BeforeKickOffTest, InactiveLeavesEveryOtherMemberAsItWas)
{
  start();
  // Pose2D takes the rotation first, then x and y: this is the point (-5, 3) with heading 0.
  world().pose = Pose2D(0.0, -5.0, 3.0);
  // A copy on purpose: a reference would show the values of the second cycle and the comparison
  // below would prove nothing.
  const BeforeKickOffOutput before = cycle();
  world().playMode = PlayMode::playOn;
  world().pose = Pose2D(0.0, 1.0, 1.0);
  const BeforeKickOffOutput& after = cycle();
  // Since the beam request is still active from the cycle before, a reader has to check the
  // output's own active flag first.
  EXPECT_FALSE(after.active);
  EXPECT_TRUE(after.beamRequest.active);
  EXPECT_EQ(after.beamRequest.pose, before.beamRequest.pose);
  EXPECT_EQ(after.skillRequest.motionRequest.motion, MotionId::STAND);
  EXPECT_TRUE(lastOutput.find("[BeforeKickOff]") == std::string::npos) << lastOutput;
}

TEST_F(BeforeKickOffTest, BeamsToTheDefaultSpotAndLogsTheConfiguredValues)
{
  start();
  world().unum = 2;
  world().pose = Pose2D(0.0, -5.0, 3.0);
  // Without a configured value the x fraction follows from the player number: 2 / 20 - 0.9 = -0.8,
  // and -0.8 * 15 m = -12 m.
  expectBeam(cycle(), -12.0, 0.0);
  EXPECT_NE(lastOutput.find("[BeforeKickOff] using unum 2\n"), std::string::npos) << lastOutput;
  EXPECT_NE(lastOutput.find("[BeforeKickOff] position from config: kickOffPos_2_x=-0.800  kickOffPos_2_y=0.000  \n"),
            std::string::npos)
    << lastOutput;

  // Exactly on the thresholds is not on the spot.
  struct Case
  {
    Pose2D pose;
    bool beamed;
  };
  // Both limits are strict: 0.099 m or 0.199 rad off still counts as on the spot, 0.1 m or 0.2 rad
  // does not. The last row needs the angle difference to be normalized: 2 pi - 0.1 is the same
  // heading as -0.1, which lies within 0.2.
  const Case cases[] = {
    {Pose2D(0.0, -12.05, 0.0), false}, {Pose2D(0.0, -12.0, 0.099), false}, {Pose2D(0.199, -12.0, 0.0), false},
    {Pose2D(-0.199, -12.0, 0.0), false}, {Pose2D(0.0, -12.0, 0.1), true},  {Pose2D(0.2, -12.0, 0.0), true},
    {Pose2D(-0.2, -12.0, 0.0), true},  {Pose2D(0.25, -12.0, 0.0), true},   {Pose2D(0.0, -11.8, 0.0), true},
    {Pose2D(2.0 * pi - 0.1, -12.0, 0.0), false},
  };
  for(const Case& c : cases)
  {
    world().pose = c.pose;
    const BeforeKickOffOutput& output = cycle();
    expectStand(output);
    EXPECT_EQ(output.beamRequest.active, c.beamed)
      << c.pose.rotation << " " << c.pose.translation.x << " " << c.pose.translation.y;
  }

  // Read after stopping. start() wrote no file, so keys found in it were added by the run with
  // their default values.
  harness->stop();
  const std::string file = harness->readFile("config/BeforeKickOff.cfg");
  EXPECT_NE(file.find("kickOffPos_2_x=-0.8"), std::string::npos) << file;
  EXPECT_NE(file.find("kickOffPos_2_y=0"), std::string::npos) << file;
}

TEST_F(BeforeKickOffTest, ConfiguredSpotsAreScaledToTheField)
{
  // x is scaled with half the field length and y with half the width: -0.5 * 15 = -7.5 and 0.5 *
  // 10 = 5.
  start("kickOffPos_7_x=-0.5\nkickOffPos_7_y=0.5\n");
  world().unum = 7;
  world().playMode = PlayMode::ownScored;
  expectBeam(cycle(), -7.5, 5.0);
  EXPECT_NE(lastOutput.find("position from config: kickOffPos_7_x=-0.500  kickOffPos_7_y=0.500  "),
            std::string::npos)
    << lastOutput;
}

// Keys exist for 0 to 11 and the number is clamped to that range for the key name, while the
// default value is computed from the number as it is.
TEST_F(BeforeKickOffTest, PlayerNumbersOutsideTheKeysUseTheNearestKeyButTheirOwnDefault)
{
  struct Case
  {
    int unum;
    const char* key;
    double x;
  };
  // The defaults come from number / 20 - 0.9. For -2 this gives -1, so -15 m under key 0; for 12
  // it gives -0.3, so -4.5 m under key 11.
  const Case cases[] = {{0, "kickOffPos_0_x=-0.9", -13.5}, {-2, "kickOffPos_0_x=-1", -15.0},
                        {12, "kickOffPos_11_x=-0.3", -4.5}};
  for(const Case& c : cases)
  {
    // World and harness are renewed for each case. The first two cases share the key
    // kickOffPos_0_x, so a -0.9 kept from the first would hide the default -1 of the second.
    SetUp();
    start();
    world().unum = c.unum;
    expectBeam(cycle(), c.x, 0.0);
    harness->stop();
    EXPECT_NE(harness->readFile("config/BeforeKickOff.cfg").find(c.key), std::string::npos) << c.unum;
  }
}

TEST_F(BeforeKickOffTest, DuringTheOpponentsKickOffTheRobotWalksToItsSpot)
{
  start();
  world().unum = 3;
  world().playMode = PlayMode::oppKickOff;
  // 1.75 m from the spot of player 3, far more than the 0.1 m that counts as being there.
  world().pose = Pose2D(0.0, -13.0, 0.0);
  const BeforeKickOffOutput& walking = cycle();
  EXPECT_TRUE(walking.active);
  EXPECT_FALSE(walking.beamRequest.active);
  const SkillRequest& r = walking.skillRequest;
  EXPECT_EQ(r.skill, SkillRequest::moveToPos);
  EXPECT_TRUE(r.moveToRequest.active);
  // The default fraction for player 3 is 3 / 20 - 0.9 = -0.75, which is -11.25 m on this field.
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.translation.x, 3.0 / 20.0 * 15.0 - 0.9 * 15.0);
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.translation.y, 0.0);
  EXPECT_DOUBLE_EQ(r.moveToRequest.target.rotation, 0.0);
  EXPECT_FLOAT_EQ(r.moveToRequest.tolerance, 0.2f);
  EXPECT_TRUE(r.moveToRequest.avoidObstacles);
  EXPECT_FLOAT_EQ(r.moveToRequest.ballObstacleRadius, -1.f);

  // About 0.054 m away with the right heading, so within the limits and the robot stops walking.
  world().pose = Pose2D(0.0, -11.27, 0.05); // at the spot (-11.25, 0)
  const BeforeKickOffOutput& arrived = cycle();
  expectStand(arrived);
  EXPECT_FALSE(arrived.beamRequest.active);
}

TEST_F(BeforeKickOffTest, FallReactionEverywhereButBeforeTheKickOff)
{
  start();
  world().unum = 2;
  world().pose = Pose2D(0.0, -5.0, 3.0);
  world().fall = FallOrientation::fallenForwards;
  // Before the kick-off a lying robot is beamed as it is.
  expectBeam(cycle(), -12.0, 0.0);

  // One of these modes would otherwise walk and the others beam; with a fallen robot the stand-up
  // action takes precedence in all four.
  for(int mode : {PlayMode::oppKickOff, PlayMode::ownKickOff, PlayMode::ownScored, PlayMode::oppScored})
  {
    world().playMode = mode;
    // Away from the spot, so that being there already cannot be the reason for the missing
    // placement.
    world().pose = Pose2D(0.0, 1.0, 1.0);
    const BeforeKickOffOutput& output = cycle();
    EXPECT_TRUE(output.active);
    EXPECT_EQ(output.skillRequest.skill, SkillRequest::none);
    EXPECT_EQ(output.skillRequest.motionRequest.motion, MotionId::SPECIAL_ACTION);
    EXPECT_EQ(output.skillRequest.motionRequest.specialActionRequest, SpecialActionId::STAND_UP_FRONT);
    // The beam request stays as in the cycle before.
    EXPECT_TRUE(output.beamRequest.active);
    // Still the spot from the first cycle, although the flag and pose are not renewed while the
    // robot stands up.
    EXPECT_DOUBLE_EQ(output.beamRequest.pose.translation.x, -12.0);
    // The number is logged when a spot is looked up, so the missing line shows that the fall
    // reaction came before that.
    EXPECT_EQ(lastOutput.find("using unum"), std::string::npos) << lastOutput;
  }
}

// The shipped kick-off formation on the simulated field: every player in the
// own half, on the field, outside the centre circle (2 m) and at least 2 m
// from every other; player 2 on the default spot.
TEST_F(BeforeKickOffTest, TheShippedFormationPlacesElevenPlayersApartInTheOwnHalf)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/config/BeforeKickOff.cfg");
  std::stringstream shipped;
  shipped << file.rdbuf();
  // A file that cannot be opened reads as empty text. Without this check start() would write no
  // file and the test would run on the defaults.
  ASSERT_FALSE(shipped.str().empty());
  start(shipped.str());
  std::vector<Vector2<>> spots;
  for(int unum = 1; unum <= 11; ++unum)
  {
    // The number changes while the module keeps running, so the position has to be looked up again
    // for the new number.
    world().unum = unum;
    // Outside the 30 x 20 m field, so no player can be on its spot already and a beam is expected
    // for each number.
    world().pose = Pose2D(0.0, 20.0, 20.0);
    const BeforeKickOffOutput& output = cycle();
    ASSERT_TRUE(output.beamRequest.active) << unum;
    const Vector2<>& spot = output.beamRequest.pose.translation;
    EXPECT_LT(spot.x, 0.0) << unum;
    EXPECT_GT(spot.x, -15.0) << unum;
    EXPECT_LT(std::abs(spot.y), 10.0) << unum;
    EXPECT_GT(spot.abs(), 2.0) << unum;
    // Comparing with the earlier spots is enough to cover each pair once: 55 pairs for eleven
    // players.
    for(const Vector2<>& other : spots)
      EXPECT_GE((spot - other).abs(), 2.0) << unum;
    spots.push_back(spot);
  }
  // Numbers start at 1 and the list at 0, so index 1 is player 2.
  EXPECT_DOUBLE_EQ(spots[1].x, -12.0);
  EXPECT_DOUBLE_EQ(spots[1].y, 0.0);
  // Nothing was missing from the file, so it is left as shipped.
  harness->stop();
  EXPECT_EQ(harness->readFile("config/BeforeKickOff.cfg"), shipped.str());
}
