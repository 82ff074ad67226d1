// The formation role learner: set-play line-up, the goalkeeper's ball claim,
// the rules with their vote, the learning agent's state, decisions and
// rewards, and its weight files, on the simulated 30 x 20 m field.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "modules/behavior2/FormationRoleLearner.h"
#include "modules/behavior2/GoalieBallClaim.h"
#include "support/ModuleHarness.h"
#include "support/PlayingField.h"
#include "support/Sanitizers.h"

using testsupport::ModuleHarness;
using Robot = OtherRobotsData::Robot;

namespace
{
/** Everything the learner reads, filled by a test before a cycle. */
struct LearnerInputs
{
  LearnerInputs()
  {
    testsupport::setPlayingField(field);
    for(int id = 0; id < 16; ++id)
      formation.positions.set(id, Pose2D(0.0, -10.0 + id, 0.5 * id - 4.0));
    for(int id = 1; id < 16; ++id)
      formation.displaced.set(id, 0.0);
    upright.vec = Vector3<>(0.0, 0.0, 1.0);
  }

  FieldDimensions field;
  int unum = 7;
  int playMode = PlayMode::playOn;
  double gameTime = 100.0;
  bool fallen = false;
  Pose2D pose;
  Vector2<> ball;
  std::vector<Robot> teammates;
  std::vector<Robot> opponents;
  UprightVec upright;
  FormationOutput formation;
};

Robot robot(int unum, double x, double y, double rotation = 0.0)
{
  Robot r;
  r.unum = unum;
  r.pose = Pose2D(rotation, x, y);
  r.upright = Vector3<>(0.0, 0.0, 1.0);
  return r;
}

Robot lying(int unum, double x, double y)
{
  Robot r = robot(unum, x, y);
  r.upright = Vector3<>(0.0, 0.9, 0.1);
  return r;
}

/** Writes the inputs into the representations the harness feeds in place of their providers. */
void feedLearner(ModuleHarness& harness, const LearnerInputs& inputs)
{
  harness.fed<FieldDimensions>() = inputs.field;
  OtherRobots& robots = harness.fed<OtherRobots>();
  robots.teammates = inputs.teammates;
  robots.opponents = inputs.opponents;
  PlayerInfo& player = harness.fed<PlayerInfo>();
  player.unum = inputs.unum;
  player.isValid = true;
  harness.fed<RobotPose>().pose = inputs.pose;
  BallPos& ball = harness.fed<BallPos>();
  ball.absPos = inputs.ball;
  ball.relativePos = (inputs.ball - inputs.pose.translation).rotate(-inputs.pose.rotation);
  FallState& fall = harness.fed<FallState>();
  fall.fallen = inputs.fallen;
  fall.orientation = inputs.fallen ? FallOrientation::fallenBackwards : FallOrientation::upright;
  harness.fed<UprightVec>() = inputs.upright;
  Gamestate& gamestate = harness.fed<Gamestate>();
  gamestate.playmodeInt = inputs.playMode;
  gamestate.gametime = inputs.gameTime;
  harness.fed<FormationOutput>() = inputs.formation;
}
} // namespace

namespace
{
constexpr long long weightFileBytes = 16000016;

class FormationRoleLearnerTest : public testing::Test
{
protected:
  void SetUp() override
  {
    inputs() = LearnerInputs(); // the load and save marks come fresh with each harness's controller
  }

  /** A learner with the given configuration lines; by default the rules decide (no agent). */
  void start(const std::string& config = "learningPhase=0\nrunningPhase=0\n", const std::string& workDir = "")
  {
    harness.reset();
    harness = std::make_unique<ModuleHarness>("[main]\nFormationRoleLearner FormationRole\n");
    // Frame time and ground truth stay at their defaults.
    harness->setDefaults<FieldDimensions, OtherRobots, FrameInfo, PlayerInfo, RobotPose, BallPos, FallState, Groundtruth,
                         UprightVec, Gamestate, FormationOutput>();
    harness->writeFile("config/FormationRoleLearner.cfg", config);
    if(!workDir.empty())
      copyWeights(workDir);
    ASSERT_TRUE(harness->init());
  }

  const FormationRole& cycle()
  {
    feedLearner(*harness, record);
    harness->runCycles(1);
    return *harness->get<FormationRole>();
  }

  std::string cycleOutput()
  {
    feedLearner(*harness, record);
    return ModuleHarness::captureOutput([this] { harness->runCycles(1); });
  }

  FormationRoleLearner& learner() { return *harness->module<FormationRoleLearner>(); }

  void copyWeights(const std::string& from)
  {
    std::filesystem::create_directories(harness->workDir() + "/formation");
    for(const auto& entry : std::filesystem::directory_iterator(from + "/formation"))
      std::filesystem::copy_file(entry.path(), harness->workDir() + "/formation/" + entry.path().filename().string());
  }

  long long fileSize(const std::string& relative) const
  {
    std::error_code error;
    const auto size = std::filesystem::file_size(harness->workDir() + "/" + relative, error);
    return error ? -1 : static_cast<long long>(size);
  }

  /**
   * Runs cycles until the weight file is whole: the cycles copy the weights a
   * slice at a time, and the writer thread writes them outside the cycle.
   */
  bool waitForFile(const std::string& relative, long long bytes)
  {
    // The saver thread gets no share of the processor of its own: on a machine
    // busy with the whole suite it has been seen to need more than 5 s.
    for(int i = 0; i < 2000; ++i)
    {
      if(fileSize(relative) == bytes)
        return true;
      cycle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  /** Everything the learner reads, written into the fed representations before each cycle. */
  LearnerInputs& inputs() { return record; }

  LearnerInputs record;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(FormationRoleLearnerTest, SetPlayModesTakeTheLineUpByNumber)
{
  start();
  struct Case
  {
    int unum;
    int playMode;
    int role;
  };
  const Case cases[] = {{7, PlayMode::beforeKickOff, FormationRole::WR}, {8, PlayMode::oppKickOff, FormationRole::WM},
                        {9, PlayMode::ownScored, FormationRole::BR},     {10, PlayMode::oppScored, FormationRole::BL},
                        {1, PlayMode::beforeKickOff, FormationRole::GK}, {12, PlayMode::beforeKickOff, FormationRole::SK}};
  for(const Case& c : cases)
  {
    inputs().unum = c.unum;
    inputs().playMode = c.playMode;
    const FormationRole& role = cycle();
    EXPECT_EQ(role.role, c.role) << "player " << c.unum;
    EXPECT_EQ(role.pose.translation, inputs().formation.positions.find(c.role)->translation);
  }
  EXPECT_STREQ(FormationRole::getPositionName(FormationRole::WR), "WR");
  EXPECT_STREQ(FormationRole::getPositionName(16), "ERROR");
}

TEST_F(FormationRoleLearnerTest, PlayerZeroAndMissingPositions)
{
  start();
  inputs().unum = 0;
  inputs().formation.positions.clear();
  inputs().formation.positions.set(FormationRole::SK, Pose2D(0.0, 1.0, 1.0));
  std::string errors;
  testing::internal::CaptureStderr();
  const std::string out = cycleOutput();
  errors = testing::internal::GetCapturedStderr();
  const FormationRole& role = *harness->get<FormationRole>();
  EXPECT_EQ(role.role, FormationRole::OO);
  EXPECT_LE(role.pose.translation.x, 0.0);
  EXPECT_GT(role.pose.translation.x, -8.0);
  EXPECT_EQ(role.pose.translation.y, 0.0);
  EXPECT_NE(out.find("1\nOO\n"), std::string::npos);
  EXPECT_NE(errors.find("@@ >> role not found\n"), std::string::npos);
}

TEST_F(FormationRoleLearnerTest, GoalkeeperClaimsTheBallUnlessATeammateIsCheaper)
{
  start();
  inputs().unum = 1;
  inputs().pose = Pose2D(0.0, -14.0, 0.0);
  inputs().ball = Vector2<>(-12.0, 0.0);
  inputs().teammates = {robot(2, 0.0, 5.0)};
  FormationRole role = cycle();
  EXPECT_EQ(role.role, FormationRole::GKSK);
  EXPECT_TRUE(role.closestToBall);

  inputs().teammates = {robot(2, -12.5, 0.0)};
  role = cycle();
  EXPECT_EQ(role.role, FormationRole::GK);
  EXPECT_FALSE(role.closestToBall);

  // Lying near the goalkeeper and away from the ball: 5 is added and the teammate is no longer cheaper.
  inputs().teammates = {lying(2, -12.0, 1.0)};
  EXPECT_EQ(cycle().role, FormationRole::GKSK);
  // Lying within 0.6 m of the ball: no penalty, it is still closer.
  inputs().teammates = {lying(2, -12.3, 0.0)};
  EXPECT_EQ(cycle().role, FormationRole::GK);

  inputs().playMode = PlayMode::ownKickOff;
  role = cycle();
  EXPECT_EQ(role.role, FormationRole::GK);
  EXPECT_FALSE(role.closestToBall);
}

TEST(GoalieBallClaim, RunCostAndInterceptPoint)
{
  const double half = 15.0;
  // Straight at the point 1 m behind the opponent goal: the plain distance.
  EXPECT_FLOAT_EQ(GoalieBallClaim::runCost(Vector2<>(0.0, 0.0), Vector2<>(3.0, 0.0), half), 3.f);
  // At right angles: about 2.1 times the distance.
  EXPECT_NEAR(GoalieBallClaim::runCost(Vector2<>(0.0, -2.0), Vector2<>(0.0, 0.0), half) / 2.0, 1.0 + 0.7 * M_PI / 2,
              1e-5);
  EXPECT_EQ(GoalieBallClaim::runCost(Vector2<>(1.0, 1.0), Vector2<>(1.0, 1.0), half), 0.f);

  const Vector2<> o(5.0, 0.0);
  const Vector2<> d(-1.0, 0.0); // opponent running towards the own goal
  // Behind the opponent: 1 m ahead of it.
  EXPECT_EQ(GoalieBallClaim::interceptPoint(Vector2<>(8.0, 0.0), o, d), Vector2<>(4.0, 0.0));
  // Within 0.3 m of it, or the opponent standing: the opponent's position.
  EXPECT_EQ(GoalieBallClaim::interceptPoint(Vector2<>(5.2, 0.0), o, d), o);
  EXPECT_EQ(GoalieBallClaim::interceptPoint(Vector2<>(0.0, 0.0), o, Vector2<>(0.05, 0.0)), o);
  // Ahead at equal speed: where both arrive together, B / (2 cos alpha) along d.
  const Vector2<> meet = GoalieBallClaim::interceptPoint(Vector2<>(1.0, 3.0), o, d);
  EXPECT_NEAR((meet - o).abs(), (meet - Vector2<>(1.0, 3.0)).abs(), 1e-6);
  EXPECT_EQ(meet.y, 0.0);
  // Speed 2: the first root in [0, 10) of s^2 (F^2 - 1) - 2 F B cos(alpha) s + B^2, along d.
  const Vector2<> p(0.0, 1.0);
  const double b = (o - p).abs(), c = 5.0 / b, j = -(2.0 * b * c) / 3.0, k = b * b / 3.0;
  const Vector2<> fast = GoalieBallClaim::interceptPoint(p, o, Vector2<>(-2.0, 0.0));
  EXPECT_NEAR(fast.x, 5.0 - (std::sqrt(j * j - k) - j), 1e-5);
  // Far ahead the meeting point lies beyond 5 m: capped.
  EXPECT_NEAR(GoalieBallClaim::interceptPoint(Vector2<>(-20.0, 0.5), o, d).x, 0.0, 1e-9);
}

TEST_F(FormationRoleLearnerTest, RulesPickTheStrikerAndVoteOverSevenCycles)
{
  start();
  inputs().unum = 4;
  const auto target = [this](int position) { return inputs().formation.positions.find(position)->translation; };
  inputs().pose = Pose2D(0.0, target(FormationRole::SK).x, target(FormationRole::SK).y);
  inputs().teammates = {robot(2, 10.0, 8.0), robot(1, target(FormationRole::SK).x, target(FormationRole::SK).y)};
  EXPECT_EQ(cycle().role, FormationRole::SK); // the goalkeeper on the spot is no candidate

  // Nine teammates on the other positions 3..12 and this player on `own`:
  // the greedy assignment gives every player the position it stands on.
  const auto placeTeam = [&](int own) {
    inputs().teammates.clear();
    const int others[] = {2, 3, 5, 6, 7, 8, 9, 10, 11};
    int next = 0;
    for(int q = FormationRole::SK; q <= FormationRole::BR; ++q)
      if(q == own)
        inputs().pose = Pose2D(0.0, target(q).x, target(q).y);
      else
      {
        inputs().teammates.push_back(robot(others[next], target(q).x, target(q).y));
        ++next;
      }
  };
  placeTeam(FormationRole::FL);
  for(int i = 0; i < 4; ++i)
    EXPECT_EQ(cycle().role, FormationRole::FL);
  placeTeam(FormationRole::WL);
  EXPECT_EQ(cycle().role, FormationRole::FL);
  EXPECT_EQ(cycle().role, FormationRole::FL);
  EXPECT_EQ(cycle().role, FormationRole::FL); // four "FL" against three "WL"
  EXPECT_EQ(cycle().role, FormationRole::WL); // three against four
}

TEST_F(FormationRoleLearnerTest, ConfigurationOutsideItsRangeIsReportedAndBroughtIn)
{
  start("learningPhase=0\nrunningPhase=1\nnbLearningTeamMates=1\nnbObservableOpponents=40\n"
        "approximateTimeStep=0\n");
  testing::internal::CaptureStderr();
  cycle(); // init runs before the first cycle
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("key nbLearningTeamMates=1 is outside 2..11"), std::string::npos) << errors;
  EXPECT_NE(errors.find("key nbObservableOpponents=40 is outside 0..11"), std::string::npos);
  EXPECT_NE(errors.find("key approximateTimeStep=0"), std::string::npos);
  ASSERT_NE(learner().agent(), nullptr);
  EXPECT_EQ(learner().agent()->lastState().dimension(), 3 * 2 + 2 * 11 + 3);
  for(int i = 0; i < 2; ++i) // the state fits and decisions come every cycle
    cycle();
}

TEST_F(FormationRoleLearnerTest, StateOfPlayerSevenWithTheDefaults)
{
  start("learningPhase=0\nrunningPhase=1\n");
  inputs().pose = Pose2D(0.0, -3.0, 0.0);
  inputs().ball = Vector2<>(0.0, 0.0);
  inputs().teammates = {robot(2, -1.0, 2.0, 0.5), robot(9, 4.0, 4.0)};
  inputs().opponents = {robot(3, 2.0, 0.0), robot(5, -6.0, 0.0)};
  cycle();
  const Tavrel::PVector<double>& x = learner().agent()->lastState();
  ASSERT_EQ(x.dimension(), 28);
  EXPECT_DOUBLE_EQ(x[0], 15.0);
  EXPECT_DOUBLE_EQ(x[1], 15.0);
  EXPECT_DOUBLE_EQ(x[2], M_PI); // the goals lie in opposite directions
  EXPECT_DOUBLE_EQ(x[3], 3.0);
  EXPECT_NEAR(x[4], 0.0, 1e-12); // facing the ball
  EXPECT_DOUBLE_EQ(x[5], M_PI);  // robot behind the ball
  // Teammates 1, 2, 3, 4 in number order: 1, 3 and 4 are the defaults from init.
  EXPECT_DOUBLE_EQ(x[6], (Vector2<>(15.0, 10.0)).abs());
  EXPECT_DOUBLE_EQ(x[9], std::sqrt(5.0));
  // The nearest opponent is number 3 at 2 m, then number 5 at 6 m.
  EXPECT_DOUBLE_EQ(x[18], 2.0);
  EXPECT_DOUBLE_EQ(x[19], 0.0);
  EXPECT_DOUBLE_EQ(x[20], 6.0);
  EXPECT_DOUBLE_EQ(std::fabs(x[21]), M_PI);
  EXPECT_EQ(FormationRoleLearner::signedAngle(Vector2<>(), Vector2<>(1.0, 0.0)), M_PI / 2);
}

TEST_F(FormationRoleLearnerTest, DecisionsEveryIntervalAndTheStrikerOverride)
{
  start("learningPhase=1\nrunningPhase=0\napproximateTimeStep=3\n");
  inputs().pose = Pose2D(0.0, -5.0, 5.0);
  inputs().ball = Vector2<>(3.0, -3.0);
  inputs().teammates = {robot(2, 4.0, -3.0)}; // closer to the ball: not the striker
  const int first = cycle().role;
  EXPECT_GE(first, FormationRole::FL);
  EXPECT_LE(first, FormationRole::EX1M);
  EXPECT_EQ(cycle().role, first);
  EXPECT_EQ(cycle().role, first);

  // Now this player is nearest to the ball: "SK" between decisions too.
  inputs().pose = Pose2D(0.0, 3.0, -3.1);
  EXPECT_EQ(cycle().role, FormationRole::SK); // the third cycle after the first decides and is overridden
  EXPECT_EQ(cycle().role, FormationRole::SK);
}

TEST_F(FormationRoleLearnerTest, GoalEndsTheEpisodeWithOneTerminalStep)
{
  start("learningPhase=1\nrunningPhase=0\napproximateTimeStep=100\n");
  inputs().pose = Pose2D(0.0, -5.0, 5.0);
  inputs().teammates = {robot(2, 0.5, 0.0)};
  cycle();
  inputs().playMode = PlayMode::ownScored;
  EXPECT_NE(cycleOutput().find("@@ updateRLTerminalProgram() unum=7\n"), std::string::npos);
  EXPECT_EQ(cycleOutput().find("updateRLTerminalProgram"), std::string::npos);
  EXPECT_EQ(harness->get<FormationRole>()->role, FormationRole::WR);
}

TEST_F(FormationRoleLearnerTest, TimedSaveAfter290SecondsAndReloadOnRestart)
{
  start("learningPhase=1\n");
  inputs().gameTime = 289.98;
  std::string out = cycleOutput();
  EXPECT_EQ(out.find("@@ stopFA"), std::string::npos);
  inputs().gameTime = 290.02;
  out = cycleOutput();
  EXPECT_NE(out.find("@@ stopFA to save file at=290.02\n"), std::string::npos);
  EXPECT_TRUE(waitForFile("formation/weights_7_5x5.OffPAC.critic", weightFileBytes));
  EXPECT_TRUE(waitForFile("formation/weights_7_5x5.OffPAC.actor.0", weightFileBytes));
  EXPECT_EQ(cycleOutput().find("@@ stopFA"), std::string::npos); // once per window

  // A new program (flags reset) loads them in its first cycle.
  const std::string previous = harness->workDir();
  const std::string keep = previous + "-kept";
  std::filesystem::create_directories(keep);
  std::filesystem::copy(previous + "/formation", keep + "/formation");
  testing::internal::CaptureStdout();
  harness.reset(); // the destructor saves once more
  const std::string shutdown = testing::internal::GetCapturedStdout();
  EXPECT_NE(shutdown.find("@@ saving in the ~FormationRoleLearner\n"), std::string::npos);

  start("learningPhase=1\n", keep);
  out = cycleOutput();
  EXPECT_NE(out.find("@@ initFA from file=formation/weights_7_5x5.OffPAC\n@@ player unum=7\n"), std::string::npos);
  EXPECT_NE(out.find("## DenseVector"), std::string::npos);
  EXPECT_EQ(cycleOutput().find("initFA"), std::string::npos);
  std::filesystem::remove_all(keep);
}

TEST_F(FormationRoleLearnerTest, GoalkeeperNeverLoadsOrSaves)
{
  start("learningPhase=1\n");
  inputs().unum = 1;
  harness->writeFile("formation/weights_1_5x5.OffPAC.critic", "x");
  inputs().gameTime = 291.0;
  const std::string out = cycleOutput();
  inputs().playMode = PlayMode::gameOver;
  cycleOutput();
  EXPECT_EQ(out.find("initFA"), std::string::npos);
  EXPECT_EQ(out.find("stopFA"), std::string::npos);
  EXPECT_FALSE(harness->fileExists("formation/weights_1_5x5.OffPAC.actor.0"));
  EXPECT_EQ(harness->readFile("formation/weights_1_5x5.OffPAC.critic"), "x");
}

TEST_F(FormationRoleLearnerTest, UnusableWeightFilesAreReportedAndZeroWeightsKept)
{
  struct Case
  {
    const char* name;
    bool writeActor;
    std::int32_t type;
    std::int32_t capacity;
    long long extraBytes;
    const char* reason;
  };
  const Case cases[] = {
    {"critic without actor", false, 0, 2000001, 0, ".actor.0 cannot be opened"},
    {"sparse file", true, 1, 2000001, 0, ".critic is a sparse vector file"},
    {"other capacity", true, 0, 1000, 0, ".critic holds 1000 weights, not 2000001"},
    {"cut short", true, 0, 2000001, -8, ".critic is 16000008 bytes long, not 16000016"},
  };
  for(const Case& c : cases)
  {
    start("learningPhase=1\n");
    const std::string base = harness->workDir() + "/formation/weights_7_5x5.OffPAC";
    std::filesystem::create_directories(harness->workDir() + "/formation");
    {
      std::ofstream critic(base + ".critic", std::ios::binary);
      critic.write(reinterpret_cast<const char*>(&c.type), 4);
      critic.write(reinterpret_cast<const char*>(&c.capacity), 4);
      const std::string weights(static_cast<std::size_t>(8LL * 2000001 + c.extraBytes), '\x01');
      critic << weights;
    }
    if(c.writeActor)
    {
      Tavrel::PVector<double> actor(2000001);
      testing::internal::CaptureStdout();
      actor.persist(base + ".actor.0");
      testing::internal::GetCapturedStdout();
    }
    testing::internal::CaptureStderr();
    const std::string out = cycleOutput();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("@@ initFA from file="), std::string::npos) << c.name;
    EXPECT_NE(errors.find(std::string("@@ weights not loaded: formation/weights_7_5x5.OffPAC") + c.reason),
              std::string::npos)
      << c.name << ": " << errors;
    EXPECT_EQ(learner().agent()->criticWeights().l1Norm(), 0.0) << c.name;
    EXPECT_EQ(cycle().role >= FormationRole::SK, true) << c.name; // still playing
  }
}

namespace
{
double threadCpuMs()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

/** Bytes the calling thread has handed to write() so far; -1 where the kernel does not say. */
long long threadBytesWritten()
{
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long long value = 0;
  while(io >> key >> value)
    if(key == "wchar:")
      return value;
  return -1;
}
} // namespace

TEST_F(FormationRoleLearnerTest, SavingDoesNotStallTheCycle)
{
  // The cycle's own processor time: a busy test machine may preempt the cycle,
  // but only writing the files inside it, or copying all 32 MB of weights at
  // once (14 to 26 ms on the test machine), would cost the cycle thread this much.
  // The best of three players. What this thread wrote from the start through
  // the saves says the same without a clock: less than one weight file, so
  // the files were written elsewhere.
  double best = 1e9;
  for(int attempt = 0; attempt < 3; ++attempt)
  {
    inputs().playMode = PlayMode::playOn;
    const long long writtenBefore = threadBytesWritten();
    start("learningPhase=1\n");
    cycle();
    inputs().playMode = PlayMode::gameOver; // both timed saves and the game-over save in one cycle
    const double begin = threadCpuMs();
    const std::string out = cycleOutput();
    best = std::min(best, threadCpuMs() - begin);
    const long long written = threadBytesWritten() - writtenBefore;
    EXPECT_NE(out.find("@@ stopFA to save file at=100\n@@ stopFA to save file at=100\n"), std::string::npos);
    EXPECT_TRUE(waitForFile("formation/weights_7_5x5.OffPAC.actor.0", weightFileBytes));
    EXPECT_FALSE(harness->fileExists("formation/weights_7_5x5.OffPAC.critic.tmp"));
    if(writtenBefore >= 0)
    {
      EXPECT_LT(written, weightFileBytes) << "the cycle thread wrote weight files itself";
    }
  }
  std::printf("cycle with three saves requested: %.1f ms of processor time\n", best);
  EXPECT_LT(best, testsupport::cpuTimeLimitMs(20.0));
}
