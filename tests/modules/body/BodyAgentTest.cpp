// The body modules in the real agent, fed by a fake simulation server on a
// loopback port and read over the debug port.

#include "support/AgentScenario.h"
#include "support/ModuleLists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using testsupport::AgentScenario;
using testsupport::DebugClient;

namespace
{
// DebugModule first, so that its poll at the start of a cycle sends what the
// previous cycle published.
const std::string bodyModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                testsupport::parserModules + testsupport::bodyModelModules +
                                "FallDetector FallState\n"
                                "PolarBallPerceptConverter BallPercept\n";

// A standing robot: all joints 0, gravity on the accelerometer and, when
// asked, 2 kgf on each foot.
std::string perception(int cycle, bool feet)
{
  char time[64];
  std::snprintf(time, sizeof(time), "(time (now %.2f))", 10.0 + 0.02 * cycle);
  std::string text = time;
  text += "(GS (unum 3) (team left) (t 0.00) (pm BeforeKickOff))";
  text += "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))";
  for(const char* joint : {"hj1", "hj2", "raj1", "raj2", "raj3", "raj4", "laj1", "laj2", "laj3", "laj4", "rlj1",
                           "rlj2", "rlj3", "rlj4", "rlj5", "rlj6", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6"})
    text += std::string("(HJ (n ") + joint + ") (ax 0.00))";
  if(feet)
    text += "(FRP (n lf) (c 0 0 0) (f 0 0 19.62))(FRP (n rf) (c 0 0 0) (f 0 0 19.62))";
  return text;
}
} // namespace

TEST(BodyAgent, StandingRobotOverTheDebugPortAndInItsFiles)
{
  AgentScenario s;
  s.writeModules(bodyModules);
  s.useDebugPort();
  ASSERT_TRUE(s.start());
  // Accepted at the start of cycle 2, together with the commands: from then on
  // every cycle's contact comes as one watch record, sent at the start of the
  // next cycle.
  ASSERT_TRUE(s.connectDebugBinary("watch representation:GroundContactState\n"
                                   "get representation:FKModel\n"));

  // The connection keeps only the newest of several waiting messages, so each
  // is sent once the previous cycle has got past the torso pose provider.
  const std::string logLine = "[TorsoPoseProvider] torso angleX = 0.000  angleY = 0.000\n";

  // Cycle 1 without foot force: the smoothed load stays 0.
  ASSERT_TRUE(s.server.send(perception(0, false)));
  ASSERT_TRUE(s.waitForOutputCount(logLine, 1));
  const int loadedCycles = 6;
  for(int cycle = 1; cycle <= loadedCycles; ++cycle)
  {
    ASSERT_TRUE(s.server.send(perception(cycle, true)));
    ASSERT_TRUE(s.waitForOutputCount(logLine, cycle + 1));
  }

  std::vector<std::string> contact;
  std::string fkModel;
  DebugClient::Record record;
  while(contact.size() < loadedCycles && s.debug.receive(record, 20000))
  {
    if(record.type == 1 && record.payload.find("representation:GroundContactState") != std::string::npos)
      contact.push_back(record.payload);
    else if(record.type == 0 && record.payload.find("set representation:FKModel") != std::string::npos)
      fkModel = record.payload;
  }
  ASSERT_EQ(contact.size(), static_cast<std::size_t>(loadedCycles)) << s.agent.output();
  for(int i = 0; i < loadedCycles; ++i)
    EXPECT_NE(contact[static_cast<std::size_t>(i)].find(i < 4 ? "[contact] false" : "[contact] true"),
              std::string::npos)
      << "loaded cycle " << i + 1 << ": " << contact[static_cast<std::size_t>(i)];
  EXPECT_NE(fkModel.find("[totalMass] 4.607100 "), std::string::npos) << fkModel;
  EXPECT_NE(fkModel.find("[centerOfMass] {[x] 0.016279 [y] 0.000000 [z] -0.078405 }"), std::string::npos) << fkModel;

  ASSERT_TRUE(s.stop(perception(loadedCycles + 1, true)));
  EXPECT_EQ(s.agent.readFile("config/TorsoPoseProvider.cfg"),
            "nao3_odometry_factor_rotation=1\nnao3_odometry_factor_translati=1\n");
}
