// Target poses of the formation positions for the formation role learner.

#include <gtest/gtest.h>

#include <memory>

#include "SetPlayFeeds.h"
#include "modules/behavior2/SoccerFormation.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

using namespace setplaytest;
using testsupport::ModuleHarness;
using P = FormationRole::FormationPosition;

namespace
{
constexpr double L = 15.0; // half the simulator field's length

class SoccerFormationTest : public testing::Test
{
protected:
  void SetUp() override
  {
    harness = std::make_unique<ModuleHarness>(processConfig({"SoccerFormation FormationOutput"}));
    feed<BallPos, OtherRobots, RobotPose, Gamestate, PlayerInfo, BlockPosition,
         FieldDimensions>(*harness, fillDefaults);
    ASSERT_TRUE(harness->init());
  }

  const FormationOutput& cycle()
  {
    harness->runCycles(1);
    return *harness->get<FormationOutput>();
  }

  Pose2D at(int id)
  {
    const Pose2D* pose = harness->get<FormationOutput>()->positions.find(id);
    EXPECT_NE(pose, nullptr) << FormationRole::getPositionName(id);
    return pose ? *pose : Pose2D(99.0, 99.0, 99.0);
  }

  void expectAt(int id, double x, double y, double rotation = 0.0)
  {
    const Pose2D pose = at(id);
    EXPECT_NEAR(pose.translation.x, x, 1e-9) << FormationRole::getPositionName(id);
    EXPECT_NEAR(pose.translation.y, y, 1e-9) << FormationRole::getPositionName(id);
    EXPECT_NEAR(pose.rotation, rotation, 1e-9) << FormationRole::getPositionName(id);
  }

  void teammates(const std::vector<OtherRobotsData::Robot>& robots) { harness->fed<OtherRobots>().teammates = robots; }

  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(SoccerFormationTest, KickOffsCentreTheFormationOnTheCentreSpot)
{
  setBall(*harness, 5.0, 3.0);
  // The goalkeeper's pose only counts once the ball is in play.
  OtherRobotsData::Robot goalkeeper = robotAt(1, -14.0, 0.5);
  goalkeeper.pose.rotation = 0.3;
  teammates({goalkeeper});
  for(int mode : {beforeKickOff, ownKickOff, oppKickOff, ownScored, oppScored})
  {
    harness->fed<Gamestate>().playmodeInt = mode;
    cycle();
    expectAt(P::GK, -L + 2.0, 0.0);
    expectAt(P::GKSK, -L + 2.0, 0.0);
    expectAt(P::OO, 0.0, 0.0);
    // Against the opponent's kick-off the striker waits outside the centre circle.
    expectAt(P::SK, mode == oppKickOff ? -2.5 : -0.2, 0.0);
    expectAt(P::ST, -2.0, 0.0);
    expectAt(P::FL, -0.1, 2.2);
  }

  harness->fed<Gamestate>().playmodeInt = playOn;
  cycle();
  expectAt(P::GK, -14.0, 0.5, 0.3);
  expectAt(P::GKSK, -14.0, 0.5, 0.3);
  expectAt(P::SK, 4.8, 3.0);
  teammates({robotAt(3, -14.0, 0.5)});
  cycle();
  expectAt(P::GK, -L + 2.0, 0.0);
}

TEST_F(SoccerFormationTest, PositionsFollowTheBallInPlay)
{
  setBall(*harness, 3.0, 1.0);
  const FormationOutput& output = cycle();
  EXPECT_EQ(output.positions.size(), 16);
  EXPECT_EQ(output.displaced.size(), 15);
  EXPECT_FALSE(output.displaced.contains(P::OO));
  for(int id = P::GKSK; id <= P::EX1M; ++id)
    EXPECT_EQ(output.displacement(id), 0.0) << id;
  expectAt(P::ST, 1.0, 1.0);
  expectAt(P::FL, 2.9, 3.2);
  expectAt(P::FR, 2.9, -1.2);
  expectAt(P::EX1L, 2.9, 5.0);
  expectAt(P::EX1R, 2.9, -3.0);
  expectAt(P::EX1M, 5.0, 1.0);

  harness->fed<BlockPosition>().active = true;
  harness->fed<BlockPosition>().position = Vector2<>(6.0, -2.0);
  cycle();
  expectAt(P::EX1M, 6.0, -2.0);
}

TEST_F(SoccerFormationTest, PlacedPositionsStayOnTheField)
{
  // Near the opponent corner: forwards stop 2 m before the goal line and at the side line.
  setBall(*harness, 14.8, 9.5);
  cycle();
  expectAt(P::FL, 13.0, 10.0);
  expectAt(P::FR, 13.0, 7.3);
  expectAt(P::EX1L, 13.0, 10.0);
  expectAt(P::EX1M, 14.5, 9.5);

  // A ball beyond the side line: the striker position and the defenders are
  // not held to the width; the defenders only to half the field's length less 2 m.
  setBall(*harness, 0.0, 14.0);
  cycle();
  expectAt(P::ST, -2.0, 14.0);
  EXPECT_GT(at(P::WL).translation.y, 10.0);
  EXPECT_EQ(at(P::WR).translation.y, 13.0);
  EXPECT_EQ(at(P::EX1L).translation.y, 10.0);
}

TEST_F(SoccerFormationTest, DefendersFanOutBetweenBallAndOwnGoal)
{
  // 3 m from the ball towards the own goal, then per step 3 % of the 15 m
  // sideways (alternating) and 8 % back.
  setBall(*harness, 0.0, 0.0);
  harness->fed<Gamestate>().playmodeInt = playOn;
  cycle();
  expectAt(P::WL, -4.2, 0.45);
  expectAt(P::WM, -5.4, -0.9);
  expectAt(P::WR, -6.6, 1.35);
  expectAt(P::BR, -10.2, -2.7);
}

TEST_F(SoccerFormationTest, DefendersInsideThePenaltyAreaTakeTheGapAroundThisRobot)
{
  // Ball at the own goal centre: the chain collapses onto the goal line's margin.
  setRobot(*harness, -13.0, 0.2);
  setBall(*harness, -L, 0.0);
  cycle();
  for(int id = P::WL; id <= P::BR; ++id)
    expectAt(id, -L + 0.5, 0.0);

  // Teammates in the penalty area on either side bound the gap; one outside it does not.
  teammates({robotAt(3, -14.0, 1.5), robotAt(4, -14.0, -0.5), robotAt(5, -14.0, 1.9), robotAt(6, -10.0, 0.3)});
  cycle();
  for(int id = P::WL; id <= P::BR; ++id)
    expectAt(id, -L + 0.5, 0.5);
}

TEST_F(SoccerFormationTest, PositionOnATeammateMovesToTheNearestFreePlace)
{
  setBall(*harness, 14.0, 0.5); // FL at (13, 2.7)
  const double x = 13.0, y = 0.5 + 2.2;
  struct Case
  {
    std::vector<OtherRobotsData::Robot> mates;
    Vector2<> expected;
    bool displaced;
  };
  const std::vector<Case> cases = {
    {{robotAt(3, x + 0.49, y)}, {x - 1.6, y}, true},
    {{robotAt(3, x + 0.5, y)}, {x, y}, false},  // exactly 0.5 m away: free
    {{robotAt(2, x, y)}, {x, y}, false},        // this robot's own entry
    // The place behind is taken: the nearest remaining one, to the right.
    {{robotAt(3, x, y), robotAt(4, x - 1.6, y + 0.2)}, {x, y - 1.6}, true},
    // Every candidate taken: stays and is not marked.
    {{robotAt(3, x, y), robotAt(4, x - 1.6, y), robotAt(5, x - 2.4, y), robotAt(6, x, y - 1.6),
      robotAt(7, x, y + 1.6), robotAt(8, x - 1.6, y - 1.6), robotAt(9, x - 1.6, y + 1.6)},
     {x, y},
     false},
  };
  for(std::size_t i = 0; i < cases.size(); ++i)
  {
    teammates(cases[i].mates);
    const FormationOutput& output = cycle();
    expectAt(P::FL, cases[i].expected.x, cases[i].expected.y);
    EXPECT_EQ(output.displacement(P::FL), cases[i].displaced ? 2.0 : 0.0) << "case " << i;
    // Positions set directly are never moved.
    expectAt(P::ST, 12.0, 0.5);
  }

  // The mark is cleared in the next cycle that does not move the position.
  teammates({});
  EXPECT_EQ(cycle().displacement(P::FL), 0.0);
}

TEST_F(SoccerFormationTest, OutputTravelsMemberWise)
{
  setBall(*harness, 14.0, 0.5);
  teammates({robotAt(3, 13.2, 2.7)});
  FormationOutput original = cycle();
  ASSERT_EQ(original.displacement(P::FL), 2.0);

  FormationOutput fromBinary, fromText;
  testsupport::fromBinary(testsupport::toBinary(original), fromBinary);
  EXPECT_TRUE(fromBinary.positions == original.positions);
  EXPECT_TRUE(fromBinary.displaced == original.displaced);
  // The text form has six decimals.
  testsupport::fromText(testsupport::toText(original), fromText);
  ASSERT_EQ(fromText.positions.size(), 16);
  for(int id = 0; id < 16; ++id)
  {
    EXPECT_NEAR(fromText.positions.find(id)->translation.x, original.positions.find(id)->translation.x, 1e-6);
    EXPECT_NEAR(fromText.positions.find(id)->translation.y, original.positions.find(id)->translation.y, 1e-6);
  }
  EXPECT_TRUE(fromText.displaced == original.displaced);

  // Through the transfer image as well; an entry with an unknown id is dropped.
  FormationOutput transferred;
  EXPECT_GT(testsupport::readImage(testsupport::imageOf(original), transferred), 0);
  EXPECT_TRUE(transferred.positions == original.positions);

  FormationOutput odd;
  odd.positions.set(P::SK, Pose2D(0.0, 1.0, 2.0));
  std::string bytes = testsupport::toBinary(odd);
  const int badId = 20;
  bytes.replace(4, sizeof(int), reinterpret_cast<const char*>(&badId), sizeof(int));
  FormationOutput read;
  read.positions.set(P::GK, Pose2D());
  testsupport::fromBinary(bytes, read);
  EXPECT_EQ(read.positions.size(), 0);
}
