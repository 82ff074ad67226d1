// The monitor (trainer) connection against a fake server on the monitor port
// (agent port + 100), and the plugin that owns it.

#include "framework/Module.h"
#include "math/Common.h"
#include "tools/monitor/MonitorConnection.h"
#include "tools/monitor/MonitorConnectionPlugin.h"
#include "tools/monitor/SimsparkStarter.h"
#include "support/FakeSimServer.h"
#include "support/LoopbackPorts.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::FakeSimServer;
using testsupport::ModuleHarness;

/** Records the monitor connection it was handed when made. */
MODULE(MonitorProbe)
END_MODULE
class MonitorProbe : public MonitorProbeBase
{
  // The initializer runs while the module is being constructed, so the probe keeps what was
  // published at that moment. A connection published later would not show up here.
  MonitorConnection* const monitorConnection = MonitorConnectionPlugin::published();

public:
  void execute() override { seen = monitorConnection; }
  // Static so that the test can read it without a handle on the module instance. It is set when
  // the module executes and is meant for comparing addresses.
  static MonitorConnection* seen;
};
MonitorConnection* MonitorProbe::seen = nullptr;
MAKE_MODULE(MonitorProbe)

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

class MonitorTest : public ::testing::Test
{
protected:
  /** A monitor connection whose configuration names the fake server's port minus 100. */
  std::unique_ptr<MonitorConnection> connectTo(int monitorPort, const std::string& extra = "",
                                               SharedState* shared = nullptr)
  {
    // The connection adds 100 to the configured port, so the file gets the monitor port minus 100:
    // a server on 40100 is written as 40000. Text in `extra` follows as further lines and has to
    // bring its own line ends. The file is written before the connection is made, so it is in
    // place whenever the connection reads it.
    harness.writeFile("config/SimSparkConnection.cfg",
                      "ip=127.0.0.1\nport=" + std::to_string(monitorPort - 100) + "\n" + extra);
    return std::make_unique<MonitorConnection>(shared);
  }

  /** The frames the server received, after waiting for `count` of them. */
  std::vector<std::string> frames(std::size_t count)
  {
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value. On
    // a timeout the failure shows the count reached and the frames received so far are still
    // returned.
    EXPECT_TRUE(server.waitForFrames(count)) << server.frameCount();
    return server.frames();
  }

  ModuleHarness harness{"[main]\n"}; // a temporary working directory for the configuration
  FakeSimServer server;
};
} // namespace

// Runs the four combinations of own side and addressed team. Playing from the right turns a pose
// by half a circle: (-2, 1) becomes (2, -1) and the rotation pi/2 becomes -pi/2. The angle in the
// command is the turned rotation in degrees minus 90, so 90 is sent as 0.00 and -90 as -180.00.
// The team name follows from both flags: an opponent of a left-side player is Right.
TEST_F(MonitorTest, AgentPlacementTurnsRightSidePosesIntoTheServerFrame)
{
  struct Case
  {
    bool ownSideLeft;
    bool ownTeam;
    const char* command;
    Pose2D turned; // what the caller's pose becomes
  };
  const Case cases[] = {
    {true, true, "(agent (unum 3) (team Left) (move -2.00 1.00 0.45 0.00))", Pose2D(pi_2, -2.0, 1.0)},
    {false, true, "(agent (unum 3) (team Right) (move 2.00 -1.00 0.45 -180.00))", Pose2D(-pi_2, 2.0, -1.0)},
    {true, false, "(agent (unum 3) (team Right) (move -2.00 1.00 0.45 0.00))", Pose2D(pi_2, -2.0, 1.0)},
    {false, false, "(agent (unum 3) (team Left) (move 2.00 -1.00 0.45 -180.00))", Pose2D(-pi_2, 2.0, -1.0)},
  };
  for(const Case& c : cases)
  {
    // Hides the fixture's server, so each case starts with an empty frame list and its own hello
    // at index 0.
    FakeSimServer server;
    auto monitor = connectTo(server.port());
    // For the opponent cases the player itself is number 7, so the 3 in the expected command can
    // only come from the argument of moveAgent.
    monitor->setPlayer(c.ownSideLeft, c.ownTeam ? 3 : 7);
    // A fresh pose for each case, since the call writes the turned pose back into it.
    Pose2D pose(pi_2, -2.0, 1.0);
    const bool sent = c.ownTeam ? monitor->moveOwnAgent(pose) : monitor->moveAgent(false, 3, pose);
    EXPECT_TRUE(sent);
    // Fatal, because the next lines index the first two frames.
    ASSERT_TRUE(server.waitForFrames(2));
    EXPECT_EQ(server.frames()[0], "(init)");
    EXPECT_EQ(server.frames()[1], c.command);
    EXPECT_DOUBLE_EQ(pose.translation.x, c.turned.translation.x);
    EXPECT_DOUBLE_EQ(pose.translation.y, c.turned.translation.y);
    EXPECT_DOUBLE_EQ(pose.rotation, c.turned.rotation);
  }
}

// Sends the same ball once as the left and once as the right team. The first call leaves the
// vectors as they are, so the second starts from (1, 2) and turns them to (-1, -2). Height and
// vertical speed are not touched by the turn. The hello appears once, ahead of five commands on
// one connection.
TEST_F(MonitorTest, BallKickOffAndDropBall)
{
  auto monitor = connectTo(server.port());
  monitor->setPlayer(true, 2);
  Vector3<> position(1.0, 2.0, 0.1), velocity(0.5, -0.5, 0.0);
  EXPECT_TRUE(monitor->setBall(position, velocity));
  EXPECT_TRUE(monitor->kickOff());
  monitor->setPlayer(false, 2);
  EXPECT_TRUE(monitor->setBall(position, velocity));
  EXPECT_TRUE(monitor->kickOff());
  EXPECT_TRUE(monitor->dropBall());
  const std::vector<std::string> expected = {
    "(init)",
    "(ball (pos 1.00 2.00 0.10) (vel 0.50 -0.50 0.00))",
    "(kickOff Left)",
    "(ball (pos -1.00 -2.00 0.10) (vel -0.50 0.50 0.00))",
    "(kickOff Right)",
    "(dropBall)",
  };
  EXPECT_EQ(frames(expected.size()), expected);
  // The caller's objects hold the turned values.
  EXPECT_EQ(position.x, -1.0);
  EXPECT_EQ(position.y, -2.0);
  EXPECT_EQ(position.z, 0.1);
  EXPECT_EQ(velocity.x, -0.5);
  EXPECT_EQ(velocity.y, 0.5);
}

TEST_F(MonitorTest, NonFiniteValuesAreRefused)
{
  auto monitor = connectTo(server.port());
  monitor->setPlayer(true, 4);
  struct Case
  {
    Vector3<> position, velocity;
  };
  const Case balls[] = {
    {Vector3<>(notANumber, 0, 0), Vector3<>()},
    {Vector3<>(0, 0, inf), Vector3<>()},
    {Vector3<>(), Vector3<>(0, -inf, 0)},
  };
  // Taken by copy because the table is const while setBall writes to the vectors it is given.
  for(Case c : balls)
  {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(monitor->setBall(c.position, c.velocity));
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match at the start only, so this checks that the
    // report begins with the prefix.
    EXPECT_EQ(err.rfind("MonitorConnection: msg = (ball (pos ", 0), 0u) << err;
    // A single line end means that the refused message is reported once and on one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // The first argument of a pose is its rotation, so these two cover a bad angle and a bad x
  // coordinate.
  for(Pose2D pose : {Pose2D(notANumber, 0.0, 0.0), Pose2D(0.0, -inf, 1.0)})
  {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(monitor->moveOwnAgent(pose));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("MonitorConnection: msg = (agent (unum 4) (team Left) (move ", 0), 0u) << err;
  }
  // Only the hello went out; a finite command afterwards is sent as usual.
  EXPECT_TRUE(monitor->dropBall());
  EXPECT_EQ(frames(2), (std::vector<std::string>{"(init)", "(dropBall)"}));
}

// Guards against a fixed message buffer cutting off long numbers. Printed with two decimals, 1e300
// takes 301 digits plus ".00", which is 304 characters; three such values give 912 and so exceed
// the 900 checked at the end. No side is set here, and the expected text shows that the values go
// out unturned.
TEST_F(MonitorTest, ValuesFarBeyondTheFieldAreFormattedWhole)
{
  auto monitor = connectTo(server.port());
  Vector3<> position(1e300, -1e300, 0.0), velocity(0.0, 0.0, 1e300);
  EXPECT_TRUE(monitor->setBall(position, velocity));
  std::vector<char> expected(2000);
  std::snprintf(expected.data(), expected.size(), "(ball (pos %.2f %.2f 0.00) (vel 0.00 0.00 %.2f))", 1e300,
                -1e300, 1e300);
  EXPECT_EQ(frames(2)[1], std::string(expected.data()));
  EXPECT_GT(frames(2)[1].size(), 900u);
}

TEST_F(MonitorTest, ClosedServerConnectionIsReopenedWithHello)
{
  auto monitor = connectTo(server.port());
  EXPECT_TRUE(monitor->dropBall());
  // Both frames must have arrived before the server closes, otherwise the first connection could
  // end with a frame still under way.
  ASSERT_TRUE(server.waitForFrames(2));
  server.closeConnection();
  // Gives the end of the stream time to reach the client, so that the next command meets a
  // connection already closed by the other end.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(monitor->kickOff());
  EXPECT_EQ(frames(4), (std::vector<std::string>{"(init)", "(dropBall)", "(init)", "(kickOff Left)"}));
  EXPECT_EQ(server.connectionCount(), 2);
}

// Nothing listens on the chosen port. The command and the explicit connect each make their own
// attempt, so the same line is expected twice: a failed attempt does not block later ones.
TEST_F(MonitorTest, FailedConnectIsReportedAndRetriedByTheNextCommand)
{
  const int port = testsupport::freeLoopbackPort();
  auto monitor = connectTo(port);
  std::string out = ModuleHarness::captureOutput([&] {
    EXPECT_FALSE(monitor->dropBall());
    EXPECT_FALSE(monitor->connect());
  });
  const std::string refused =
      "(CommUnit) connection to (127.0.0.1:" + std::to_string(port) + ") failed with: Connection refused\n";
  EXPECT_EQ(out, refused + refused);
}

TEST_F(MonitorTest, PrivateServerModeUsesTheStartersServerPort)
{
  SharedState shared;
  // Set before the connection is made, so the port is there whenever the connection looks it up in
  // the shared state.
  shared.access<SimsparkStarter>()->serverPort = server.port();
  // The file names an unrelated free port, so frames reaching the fake server show that the
  // starter's port was used instead. The shared state is declared before the connection and
  // therefore outlives it.
  auto monitor = connectTo(testsupport::freeLoopbackPort() + 100, "startSimspark=1\n", &shared);
  EXPECT_TRUE(monitor->dropBall());
  EXPECT_EQ(frames(2), (std::vector<std::string>{"(init)", "(dropBall)"}));
}

TEST(MonitorPluginTest, PublishesTheConnectionAndDrainsItAfterEveryCycle)
{
  FakeSimServer server;
  // Declared outside the inner block so that it outlives the harness and can still be asked for
  // its connection after the harness has shut down.
  MonitorConnectionPlugin plugin(nullptr);
  {
    // Naming the probe in the module list makes the harness run it, which is how the published
    // pointer is seen from a module's point of view.
    ModuleHarness harness("[main]\nMonitorProbe\n");
    harness.writeFile("config/SimSparkConnection.cfg",
                      "ip=127.0.0.1\nport=" + std::to_string(server.port() - 100) + "\n");
    harness.addPlugin(&plugin);
    ASSERT_TRUE(harness.init());
    MonitorConnection* monitor = plugin.getMonitorConnection();
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(MonitorConnectionPlugin::published(), monitor);
    harness.runCycles(1);
    EXPECT_EQ(MonitorProbe::seen, monitor);

    // Whatever the server sends is read after the cycle; here the end of the
    // stream, which closes the connection.
    EXPECT_TRUE(monitor->dropBall());
    ASSERT_TRUE(server.waitForFrames(2));
    server.send("(some reply)");
    harness.runCycles(1);
    // A plain reply is consumed by the cycle without ending the connection.
    EXPECT_TRUE(monitor->isConnected());
    server.closeConnection();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The server has closed by now, but nothing has read from the socket since, so the connection
    // still counts as open. The next cycle reads the end of the stream and the state changes.
    EXPECT_TRUE(monitor->isConnected());
    harness.runCycles(1);
    EXPECT_FALSE(monitor->isConnected());
  }
  // The controller's stop sequence ended with the plugin's deinit.
  EXPECT_EQ(plugin.getMonitorConnection(), nullptr);
  EXPECT_EQ(MonitorConnectionPlugin::published(), nullptr);
}
