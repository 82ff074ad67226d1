/*
 * Drives the obstacle provider through a module harness with hand-fed sonar distances and checks
 * the obstacle table it publishes. The fixture feeds default inputs, initialises the harness and
 * marks the torso angles as calibrated; a test then calls hear() once per cycle with two
 * distances, a time and an update flag. The reference returned by the first call also shows the
 * state after later cycles, so tests go on reading through it. State carries over between cycles:
 * buffered readings, tracked obstacles, odometry and fall state build on what earlier calls left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FeatureTestInputs.h"
#include "framework/DebugRegistry.h"
#include "modules/modeling/MultiObstacleModelProvider.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

using testsupport::ModuleHarness;

namespace
{
const std::string sonarConfig = "[main]\nMultiObstacleModelProvider ObstacleModel\n";

// Shared with the capacity test, which builds its own harness because it has to write the
// configuration file before init().
void feedSonarInputs(ModuleHarness& harness)
{
  harness.setDefaults<TorsoPose, USPercept, Odometry, FrameInfo, TorsoAngles, PlayerInfo, FallState,
                      GroundContactState>();
}

class MultiObstacleModelProviderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    feedSonarInputs(harness);
    // If init() fails, SetUp() ends here and gtest skips the test body.
    ASSERT_TRUE(harness.init());
    harness.fed<TorsoAngles>().calibrated = true;
  }

  // One sonar reading (m) at the given time (ms).
  const ObstacleModel& hear(double ll, double rr, int timeMs, bool updated = true)
  {
    USPercept& us = harness.fed<USPercept>();
    // Calls with updated = false bring no new echo; tests use them to let time, odometry or a
    // debug switch act alone.
    us.updated = updated;
    us.ll = ll;
    us.rr = rr;
    harness.fed<FrameInfo>().timeMs = timeMs;
    harness.runCycles(1);
    return *harness.get<ObstacleModel>();
  }

  static void setRemoveObstacles(const char* value)
  {
    DebugModifyEntry* entry = registerDebugModify("module:MultiObstacleModelProvider:removeObstacles");
    DebugLock lock;
    entry->setValue = value;
    entry->setMode = 2;
  }

  ModuleHarness harness{sonarConfig};
};
} // namespace

TEST_F(MultiObstacleModelProviderTest, EchoesInTheNearZoneBecomeObstacles)
{
  // Without a new reading nothing is active although the table already has its 10 slots: nbActive,
  // not values.size(), tells how many are in use.
  const ObstacleModel& model = hear(0.0, 0.0, 0, false);
  EXPECT_EQ(model.nbActive, 0);
  EXPECT_EQ(model.values.size(), 10u);

  // Left at 0.3 m, right far away: one obstacle straight ahead at 0.3 m.
  hear(0.3, 3.0, 20);
  ASSERT_EQ(model.nbActive, 1);
  EXPECT_NE(testsupport::toText(const_cast<ObstacleModel&>(model)).find("[x] 0.300000 [y] 0.000000 }"),
            std::string::npos);
  EXPECT_EQ(model.values[0].rotation, 0.0);
  // The right buffer kept its 3.0 m: with 0.3 m now its average is 1.65 m, outside the zone.
  hear(3.0, 0.3, 40);
  EXPECT_EQ(model.nbActive, 1);
}

TEST_F(MultiObstacleModelProviderTest, BothSonarsInTheZoneGiveOneObstacleBetweenThem)
{
  const ObstacleModel& model = hear(0.3, 0.4, 0);
  ASSERT_EQ(model.nbActive, 1);
  EXPECT_NEAR(model.values[0].translation.x, 0.35, 1e-12);
  EXPECT_NE(testsupport::toText(const_cast<ObstacleModel&>(model)).find("[x] 0.350000"), std::string::npos);
  // Readings outside the zone add nothing; an echo near the obstacle only refreshes it.
  hear(0.1, 0.6, 20);
  EXPECT_EQ(model.nbActive, 1);
}

TEST_F(MultiObstacleModelProviderTest, ForgottenAfterFiveSecondsOrWhileFallen)
{
  const ObstacleModel& model = hear(0.3, 0.3, 1000);
  ASSERT_EQ(model.nbActive, 1);
  // Exactly 5000 ms after the echo the obstacle is still listed, after 5001 ms it is gone.
  EXPECT_EQ(hear(0.0, 0.0, 6000, false).nbActive, 1);
  EXPECT_EQ(hear(0.0, 0.0, 6001, false).nbActive, 0);

  hear(0.3, 0.3, 7000);
  ASSERT_EQ(model.nbActive, 1);
  harness.fed<FallState>().fallen = true;
  EXPECT_EQ(hear(0.3, 0.3, 7020).nbActive, 0) << "forgotten, and new echoes are ignored";
  harness.fed<FallState>().fallen = false;
  EXPECT_EQ(hear(0.3, 0.3, 7040).nbActive, 1);
}

TEST_F(MultiObstacleModelProviderTest, RemoveObstaclesHidesWhatIsTracked)
{
  const ObstacleModel& model = hear(0.3, 0.3, 0);
  ASSERT_EQ(model.nbActive, 1);
  setRemoveObstacles("true");
  // Neither of the two calls brings an echo, so the count returning to 1 shows that the obstacle
  // was kept while hidden.
  EXPECT_EQ(hear(0.0, 0.0, 20, false).nbActive, 0);
  setRemoveObstacles("false");
  EXPECT_EQ(hear(0.0, 0.0, 40, false).nbActive, 1);
}

TEST_F(MultiObstacleModelProviderTest, ObstaclesFollowOdometry)
{
  const ObstacleModel& model = hear(0.4, 0.4, 0);
  ASSERT_EQ(model.nbActive, 1);
  harness.fed<Odometry>().pose = Pose2D(0.0, 0.1, 0.0); // 0.1 m forward
  hear(0.0, 0.0, 20, false);
  EXPECT_NEAR(model.values[0].translation.x, 0.3, 1e-12);
  EXPECT_NEAR(model.values[0].translation.y, 0.0, 1e-12);
  harness.fed<Odometry>().pose = Pose2D(0.2, 0.1, 0.0); // then a turn by +0.2 rad
  hear(0.0, 0.0, 40, false);
  EXPECT_NEAR(std::atan2(model.values[0].translation.y, model.values[0].translation.x), -0.2, 1e-12);
  EXPECT_NEAR(model.values[0].rotation, -0.2, 1e-12);
  // Carried beyond 0.5 m it is gone.
  harness.fed<Odometry>().pose = Pose2D(0.2, -0.2, 0.0);
  // The obstacle stands at x = 0.4 in odometry coordinates; from x = -0.2 that is 0.6 m away.
  EXPECT_EQ(hear(0.0, 0.0, 60, false).nbActive, 0);
}

TEST(MultiObstacleModelProviderCapacityTest, AFullTableMovesTheObstacleNearestInBearing)
{
  ModuleHarness harness(sonarConfig);
  feedSonarInputs(harness);
  harness.writeFile("config/MultiObstacleModelProvider.cfg", "maximumNumberOfActivePoses=0\n");
  ASSERT_TRUE(harness.init());
  harness.fed<TorsoAngles>().calibrated = true;
  USPercept& us = harness.fed<USPercept>();
  us.updated = true;
  us.ll = us.rr = 0.25;
  // The warning comes out during the first cycle, so the reading has to be set before the capture:
  // the same cycle stores the obstacle at 0.25 m.
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_NE(output.find("MultiObstacleModelProvider: maximumNumberOfActivePoses = 0 is below 1, using 1"),
            std::string::npos)
      << output;
  const ObstacleModel& model = *harness.get<ObstacleModel>();
  ASSERT_EQ(model.values.size(), 1u);
  // 0.2 m from the stored obstacle: not a confirmation, and no room for another.
  us.ll = us.rr = 0.45;
  harness.runCycles(1);
  EXPECT_EQ(model.nbActive, 1);
  // The single slot now lies midway between 0.25 m and 0.45 m.
  EXPECT_NEAR(model.values[0].translation.x, 0.35, 1e-12);
}
