// The kick experiments against stand-in inputs and a fake monitor port: when
// and where robot and ball are placed, the kick parameter file, the kick log.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MotionLearnFeeds.h"
#include "framework/Module.h"
#include "framework/Config.h"
#include "framework/StopFlag.h"
#include "modules/motionlearn/SkillKickPSO.h"
#include "tools/monitor/MonitorConnection.h"
#include "tools/monitor/MonitorConnectionPlugin.h"
#include "modules/skills/representations/SkillRequest.h"
#include "support/FakeSimServer.h"
#include "support/ModuleHarness.h"

using namespace motionlearntest;
using testsupport::FakeSimServer;
using testsupport::ModuleHarness;

namespace
{
class KickExperimentsTest : public ::testing::Test
{
public:
  void TearDown() override
  {
    // The connection writes its configuration back when destroyed: still in the
    // harness's folder. The modules do not use it on destruction.
    MonitorConnectionPlugin::publish(nullptr);
    monitor.reset();
    harness.reset();
    stopRequested = false;
  }

  // The modules with the stand-in inputs; the monitor connection points at the fake monitor port.
  void start(const std::vector<std::string>& lines, const std::vector<std::pair<std::string, std::string>>& files)
  {
    harness = std::make_unique<ModuleHarness>(mainProcessConfig(lines));
    feed<SimsparkInfo, FrameInfo, PlayerInfo, Gamestate, Groundtruth, FallState, RobotPose, BallPos, KickMotionOutput,
         SpecialActionsOutput>(*harness, fillDefaults);
    harness->writeFile("config/SimSparkConnection.cfg",
                       "ip=127.0.0.1\nport=" + std::to_string(monitorServer.port() - 100) + "\n");
    for(const auto& [path, content] : files)
      harness->writeFile(path, content);
    monitor = std::make_unique<MonitorConnection>();
    monitor->setPlayer(true, 1);
    MonitorConnectionPlugin::publish(monitor.get());
    ASSERT_TRUE(harness->init());
  }

  // Cycles of 20 ms until the clock reaches timeMs.
  void runUntil(int timeMs)
  {
    while(harness->fed<FrameInfo>().timeMs < timeMs)
    {
      harness->runCycles(1);
      advanceTime(*harness, 20);
    }
  }

  std::vector<std::string> monitorCommands() const
  {
    std::vector<std::string> commands = monitorServer.frames();
    if(!commands.empty() && commands.front() == "(init)")
      commands.erase(commands.begin());
    return commands;
  }

  // The commands travel over a socket: a placement sent in the last cycles may
  // still be on its way, and on a loaded machine for longer than a cycle.
  // Counts once nothing more has arrived for half a second.
  std::size_t settledAgentMoves() const
  {
    std::size_t count = monitorCommands().size();
    for(;;)
    {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      const std::size_t now = monitorCommands().size();
      if(now == count)
        return agentMoves();
      count = now;
    }
  }

  std::size_t agentMoves() const
  {
    std::size_t count = 0;
    for(const std::string& command : monitorCommands())
      count += command.find("(agent") == 0;
    return count;
  }

  FakeSimServer monitorServer;
  std::unique_ptr<MonitorConnection> monitor;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(KickExperimentsTest, SkillKickPSOLoadsStoredParametersWithDefaults)
{
  std::string output = ModuleHarness::captureOutput([&] {
    start({"SkillKickPSO SkillRequest", "SkillKickPSO BeamRequest", "SkillKickPSO SkillKickParameters"},
          {{"config/SkillKickParameters.0.cfg", "kick2_enabled=1\n"}});
    setTime(*harness, 1000); // init runs no cycle: the first one sees it
    harness->runCycles(1);
  });
  EXPECT_NE(std::string::npos,
            output.find("[SkillKickPSO] loadParams  0.090000  0.070000  0.093755 1.000000  0.080000  0.050000  "
                        "0.392699  0.150000  0.300000 0.000000\n"))
      << output;
  const std::string file = harness->readFile("config/SkillKickParameters.0.cfg");
  for(int n = 2; n <= 13; ++n)
    EXPECT_NE(std::string::npos, file.find("kick" + std::to_string(n) + "_enabled=")) << file;
  // The skill kicks with exactly the parameters under test.
  const SkillKickParameters* provided = harness->get<SkillKickParameters>();
  ASSERT_EQ(1u, provided->kicks.size());
  EXPECT_DOUBLE_EQ(0.0937548, provided->kicks.at(2).angle);
}

TEST_F(KickExperimentsTest, SkillKickPSOPlacesRobotAndBallAfterFiveSeconds)
{
  ModuleHarness::captureOutput([&] {
    start({"SkillKickPSO SkillRequest", "SkillKickPSO BeamRequest", "SkillKickPSO SkillKickParameters"}, {});
  });
  harness->fed<Gamestate>().playmodeInt = beforeKickOff;
  harness->fed<SimsparkInfo>().messageCounter = 0;
  harness->fed<SimsparkInfo>().messageCounter = 1000;
  runUntil(5000);
  EXPECT_TRUE(monitorCommands().empty()) << "nothing within the first 5 s";
  runUntil(5100);
  ASSERT_TRUE(monitorServer.waitForFrames(4));
  const std::vector<std::string> expected = {"(agent (unum 1) (team Left) (move -0.00 1.50 0.45 -135.00))",
                                             "(ball (pos 0.00 0.00 0.00) (vel 0.00 0.00 0.00))", "(dropBall)"};
  EXPECT_EQ(expected, monitorCommands());

  // In play the placement repeats once per second until ground truth shows the robot there.
  harness->fed<Gamestate>().playmodeInt = playOn;
  runUntil(7000);
  // The commands travel over a socket: the first repeated placement may still be on its way.
  EXPECT_TRUE(monitorServer.waitForFrames(6));
  const std::size_t placements = monitorCommands().size() / 2;
  EXPECT_GE(placements, 2u);
  EXPECT_LE(placements, 4u);
  harness->fed<Groundtruth>().myself = Pose2D(-pi_4, 0.0, 1.5);
  // The ball model sees the origin.
  harness->fed<BallPos>().relativePos = Vector2<>(1.5 * std::sqrt(0.5), -1.5 * std::sqrt(0.5));
  runUntil(9000);
  const std::size_t settled = settledAgentMoves();
  runUntil(11000);
  EXPECT_EQ(settled, settledAgentMoves()) << "placed: no more placements";
  EXPECT_EQ(SkillRequest::kick3, harness->get<SkillRequest>()->skill) << "settled 2 s, then the kick is asked for";
  // During the approach the ball gets a push every 500 ms.
  const std::vector<std::string> commands = monitorCommands();
  EXPECT_EQ(0u, commands.back().find("(ball (pos 0.00 0.00 0.00) (vel ")) << commands.back();
}

// A stand-in simulator for whole kick trials: the robot appears where the
// monitor moved it, and a kick sends the ball 1 + 5 foot.x m straight ahead,
// so a larger foot.x kicks farther.
class KickTrials
{
public:
  explicit KickTrials(KickExperimentsTest& test) : test(test) {}

  void followMonitor(const std::vector<std::string>& commands)
  {
    for(; seen < commands.size(); ++seen)
    {
      double x, y, z, degrees;
      if(std::sscanf(commands[seen].c_str(), "(agent (unum 1) (team Left) (move %lf %lf %lf %lf))", &x, &y, &z,
                     &degrees) == 4)
      {
        test.harness->fed<Groundtruth>().myself = Pose2D(degrees * pi / 180.0 + pi_2, x, y);
        setGroundtruthBall(*test.harness, Vector3<>());
      }
    }
    const Groundtruth& truth = test.harness->fed<Groundtruth>();
    const Pose2D& me = truth.myself;
    Vector2<> relative(truth.ball3D.x - me.translation.x, truth.ball3D.y - me.translation.y);
    relative.rotate(-me.rotation);
    test.harness->fed<BallPos>().relativePos = relative;
  }

  // Plays the kick once the skill asks for it; returns false when the run stopped.
  void cycle(const SkillRequest& request, const SkillKickParameters& parameters)
  {
    const int now = test.harness->fed<FrameInfo>().timeMs;
    if(request.skill == SkillRequest::kick3 && kickEnds == 0)
    {
      kickEnds = now + 600;
      test.harness->fed<KickMotionOutput>().active = true;
      const double foot = parameters.kicks.at(2).foot.x;
      setGroundtruthBall(*test.harness, Vector3<>(1.0 + 5.0 * foot, 0.0, 0.0));
    }
    if(kickEnds != 0 && now >= kickEnds)
    {
      test.harness->fed<KickMotionOutput>().active = false;
      if(request.skill != SkillRequest::kick3)
        kickEnds = 0;
    }
  }

private:
  KickExperimentsTest& test;
  std::size_t seen = 0;
  int kickEnds = 0;
};

TEST_F(KickExperimentsTest, SkillKickPSORunImprovesAndSavesTheKickWithItsMirror)
{
  std::string output = ModuleHarness::captureOutput([&] {
    start({"SkillKickPSO SkillRequest", "SkillKickPSO BeamRequest", "SkillKickPSO SkillKickParameters"},
          {{"config/SkillKickParameters.0.cfg", "kick2_enabled=1\nkick2_foot.x=0.05\nkick2_waitBeforeKick=0\n"
                                                "kick7_enabled=1\nkick7_dist=0.11\n"},
           {"config/SkillKickPSO.cfg", "kicksForFinalEvaluation=2\nminKicksPerParticle=1\nmaxKicksPerParticle=2\n"
                                       "iterationsBeforeStop=2\npopulationSize=4\nuseTime=0\n"}});
  });
  setTime(*harness, 1000);
  KickTrials trials(*this);
  output += ModuleHarness::captureOutput([&] {
    for(int cycle = 0; cycle < 200000 && !stopRequested; ++cycle)
    {
      if(cycle % 10 == 0)
        monitorServer.waitForFrames(monitorServer.frameCount(), 0);
      trials.followMonitor(monitorCommands());
      harness->runCycles(1);
      trials.cycle(*harness->get<SkillRequest>(), *harness->get<SkillKickParameters>());
      advanceTime(*harness, 20);
    }
  });
  ASSERT_TRUE(stopRequested.load()) << output;
  EXPECT_NE(std::string::npos, output.find("fitness: ")) << output;
  EXPECT_NE(std::string::npos, output.find("[SkillKickPSO] mean  ")) << output;
  EXPECT_NE(std::string::npos, output.find("[SkillKickPSO] saveParams  ")) << output;
  const std::string results = harness->readFile("learn_kick_results.log");
  EXPECT_EQ(0u, results.find("robot type 0, kick 2: prev ")) << results;

  SkillKickParameters saved;
  std::string file = harness->readFile("config/SkillKickParameters.0.cfg");
  const std::size_t enabled = file.find("kick3_enabled=0");
  ASSERT_NE(std::string::npos, enabled) << "the mirror's enabled key is left alone";
  file.replace(enabled, 15, "kick3_enabled=1");
  harness->writeFile("config/SkillKickParameters.0.cfg", file);
  {
    Config file("SkillKickParameters.0");
    saved.load(file);
  }
  ASSERT_EQ(3u, saved.kicks.size());
  const KickParameters& kick = saved.kicks.at(2);
  const KickParameters& mirror = saved.kicks.at(3);
  EXPECT_GT(kick.foot.x, 0.05) << "the kick that goes farther";
  EXPECT_EQ(kick.foot.x, mirror.foot.x);
  EXPECT_EQ(-kick.foot.y, mirror.foot.y);
  EXPECT_EQ(-kick.angle, mirror.angle);
  EXPECT_EQ(!kick.kickWithLeft, mirror.kickWithLeft);
  EXPECT_EQ(0.0, kick.waitBeforeKick) << "a kick that does not wait never starts waiting";
  EXPECT_EQ(0.11, saved.kicks.at(7).dist) << "other kicks keep their values";
  EXPECT_NE(std::string::npos, harness->readFile("kickopt_0_type0.log").find("=== robot type 0, kick 0, reps 1-2, useClopt 0\n==== seed iter 0 eval 0"));
}

TEST_F(KickExperimentsTest, RepeatKickPlacesAfterTwoSeconds)
{
  start({"RepeatKick SkillRequest", "RepeatKick BeamRequest"}, {});
  harness->fed<Gamestate>().playmodeInt = beforeKickOff;
  runUntil(2000);
  EXPECT_TRUE(monitorCommands().empty());
  runUntil(2100);
  ASSERT_TRUE(monitorServer.waitForFrames(4));
  const std::vector<std::string> expected = {"(agent (unum 1) (team Left) (move -0.35 0.00 0.45 -40.50))",
                                             "(ball (pos 0.00 0.00 0.00) (vel 0.00 0.00 0.00))", "(dropBall)"};
  EXPECT_EQ(expected, monitorCommands());
  EXPECT_EQ(0, harness->get<SkillRequest>()->motionRequest.specialActionRequest) << "stand";

  // The robot's own estimate at the start pose: a second of settling, then a kick request.
  harness->fed<RobotPose>().pose = Pose2D(0.275 * pi, -0.35, 0.0);
  runUntil(3500);
  const SkillRequest& request = *harness->get<SkillRequest>();
  EXPECT_EQ(SkillRequest::kick3, request.skill);
  EXPECT_GE(request.kickSpeed, 0.0);
  EXPECT_LE(request.kickSpeed, 0.25);
}

TEST_F(KickExperimentsTest, KickLogPrintsOneLinePerRequestedKick)
{
  harness = std::make_unique<ModuleHarness>(mainProcessConfig({"KickLog"}));
  feed<Groundtruth, MotionRequest>(*harness, fillDefaults);
  ASSERT_TRUE(harness->init());
  setGroundtruthBall(*harness, Vector3<>(1.0, 2.0, 0.0));
  harness->fed<MotionRequest>().motion = MotionId::KICK_5;
  harness->fed<MotionRequest>().kickSpeed = 0.5;
  std::string output = ModuleHarness::captureOutput([&] { harness->runCycles(30); });
  EXPECT_EQ("", output) << "nothing while the kick is still requested";
  // A second request before the first result: only the later one is printed.
  harness->fed<MotionRequest>().kickSpeed = 0.75;
  harness->runCycles(1);
  harness->fed<MotionRequest>().motion = MotionId::STAND;
  output = ModuleHarness::captureOutput([&] { harness->runCycles(10); });
  EXPECT_EQ("", output);
  output = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
  EXPECT_EQ("0.75 1 2\n", output) << "11 cycles after the last request, the ball at rest";
  output = ModuleHarness::captureOutput([&] { harness->runCycles(20); });
  EXPECT_EQ("", output);
  harness->fed<MotionRequest>().motion = MotionId::KICK_2;
  output = ModuleHarness::captureOutput([&] { harness->runCycles(20); });
  EXPECT_EQ("", output) << "other kicks are not logged";
}
