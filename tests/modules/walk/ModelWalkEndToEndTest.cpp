// The real agent with the shipped model-walk configuration walks against a
// fake simulation server that integrates the joint speeds it is sent into the
// angles it reports next; the walk is requested over the debug port. The
// torso stays upright and both feet report the robot's weight.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modules/motion/representations/MotionId.h"
#include "modules/motion/representations/MotionRequest.h"
#include "modules/simulation/SimSparkSend.h"
#include "support/AgentScenario.h"
#include "support/RoundTrip.h"
#include "support/ServerTexts.h"
#include "support/ShippedFiles.h"

namespace
{
constexpr double cycleSeconds = 0.02;

class ModelWalkEndToEndTest : public ::testing::Test
{
protected:
  void start()
  {
    for(const char* file : {"config/FieldDimensions.cfg", "config/JointCalibration.cfg", "config/RobotDimensions.cfg",
                            "config/Walk.cfg", "actions"})
      s.copyShipped(file);
    s.agent.writeFile("config/modules.cfg", testsupport::shippedFile("config/modelwalk-modules.cfg"));
    s.agent.writeFile("config/JointPDControl.cfg", "d_factor=0\np_factor=50\n"); // there in one cycle
    port = s.useDebugPort();
    ASSERT_TRUE(s.start());
    s.server.clearFrames();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while(!s.debug.isConnected() && std::chrono::steady_clock::now() < end)
    {
      cycle(); // the debug server accepts in its cycles
      if(s.debug.connectTo(port, 0))
        s.debug.startBinary("");
    }
    ASSERT_TRUE(s.debug.isConnected()) << s.agent.output();
  }

  /** One perception of the present angles; integrates the answer's joint speeds; the answer. */
  std::string cycle()
  {
    const std::size_t expected = sent == 0 ? 2 : 1; // the first answer comes with the init message
    time += cycleSeconds;
    const std::string message =
      testsupport::jointPerception(time, 2, angles) + "(FRP (n lf) (c 0 0 0) (f 0 0 24.5))(FRP (n rf) (c 0 0 0) (f 0 0 24.5))";
    const auto before = std::chrono::steady_clock::now();
    const bool answered = s.server.send(message) && s.server.waitForFrames(expected, 5000);
    replyMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    ++sent;
    if(!answered)
    {
      ++unanswered;
      return "";
    }
    const std::string frame = s.server.frames()[expected - 1];
    const std::map<std::string, double> speeds = testsupport::effectorValues(frame);
    int joints = 0;
    for(int i = 0; i < 22; ++i)
    {
      std::string name = SimSparkSend::effectorNames[i];
      name = name.substr(1, name.size() - 2);
      const auto found = speeds.find(name);
      if(found == speeds.end())
        continue;
      ++joints;
      angles[testsupport::jointPerceptorNames[SimSparkSend::effectorJoints[i]]] += found->second * cycleSeconds;
    }
    incomplete += joints != 22;
    s.server.clearFrames();
    return frame;
  }

  /** The support leg of the walk action in the debug records received so far. */
  void collectSupportLegs()
  {
    testsupport::DebugClient::Record record;
    while(s.debug.receive(record, 0))
    {
      const std::size_t at = record.payload.find("[supportLeg] ");
      if(record.type == 1 && at != std::string::npos)
        supportLegs.push_back(std::atoi(record.payload.c_str() + at + 13));
    }
  }

  testsupport::AgentScenario s;
  int port = 0;
  double time = 10.;
  std::map<std::string, double> angles; // deg, by perceptor name
  int sent = 0, unanswered = 0, incomplete = 0;
  std::vector<double> replyMs;
  std::vector<int> supportLegs;
};
} // namespace

TEST_F(ModelWalkEndToEndTest, WalksOnRequestAlternatingTheSupportLegAndLogsItsStatistics)
{
  ASSERT_NO_FATAL_FAILURE(start());
  MotionRequest request;
  request.motion = MotionId::WALK;
  request.walkRequest = Pose2D(0., 100., 0.);
  ASSERT_TRUE(s.debug.send("set representation:MotionRequest " + testsupport::toText(request) + "\n"));
  const int first = sent;
  replyMs.clear();
  std::size_t logAt = std::string::npos;
  bool watching = false;
  while(sent - first < 1000 && logAt == std::string::npos)
  {
    cycle();
    if(sent - first == 300)
    {
      ASSERT_TRUE(s.debug.send("watch representation:CurrentWalkAction\n"));
      watching = true;
    }
    if(sent - first == 400 && watching)
    {
      ASSERT_TRUE(s.debug.send("watch representation:CurrentWalkAction off\n"));
      watching = false;
    }
    collectSupportLegs();
    if((sent - first) % 50 == 0)
      logAt = s.agent.output().find("WalkLog ");
  }
  ASSERT_NE(logAt, std::string::npos) << "no walk log line within 20 s:\n" << s.agent.output();
  const std::string output = s.agent.output();
  std::istringstream line(output.substr(logAt, output.find('\n', logAt) - logAt));
  std::string word;
  int numbers = 0;
  while(line >> word)
  {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    numbers += end != word.c_str() && *end == '\0';
  }
  EXPECT_EQ(numbers, 29) << output.substr(logAt, 400);

  // Single support on both feet, changing many times in the two watched seconds.
  int changes = 0;
  for(std::size_t i = 1; i < supportLegs.size(); ++i)
    changes += supportLegs[i] != supportLegs[i - 1];
  EXPECT_NE(std::find(supportLegs.begin(), supportLegs.end(), 0), supportLegs.end());
  EXPECT_NE(std::find(supportLegs.begin(), supportLegs.end(), 1), supportLegs.end());
  EXPECT_GE(changes, 6) << supportLegs.size();

  // Replies within the server's 20 ms step (p99 over 1000 messages; the cost
  // of a cycle itself is measured by the benchmarks). A machine busy with
  // other work delays single replies in bursts, so up to three windows are measured.
  const auto p99 = [&] {
    std::vector<double> sorted = replyMs;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() * 99 / 100];
  };
  while(replyMs.size() < 1000)
    cycle();
  double best = p99();
  for(int window = 1; window < 3 && best >= 20.; ++window)
  {
    replyMs.clear();
    for(int i = 0; i < 1000; ++i)
      cycle();
    best = std::min(best, p99());
  }
  EXPECT_LT(best, 20.) << "ms, p99 of 1000 replies";
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(incomplete, 0);
  EXPECT_TRUE(s.agent.isRunning());

  // The shared walk configuration ships with every key its readers ask for:
  // the run leaves it as it was, so that the next run reads the same values.
  ASSERT_TRUE(s.stop(testsupport::jointPerception(time + cycleSeconds, 2, angles)));
  std::ifstream written(s.agent.path("config/Walk.cfg"));
  const std::string walk((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(walk, testsupport::shippedFile("config/Walk.cfg"));
}

TEST(ModelWalkStartTest, WithoutTheStateSimulationTheAgentEndsByItself)
{
  // The walk state provider, without the state simulation that closes its loop.
  testsupport::AgentScenario s;
  for(const char* shipped : {"config", "actions", "Kicks"})
    s.copyShipped(shipped);
  s.agent.writeFile("config/modules.cfg", testsupport::shippedFile("config/modules.cfg") +
                                            "WalkModelProvider WalkModelRep\nWalkStateEstimator3 WalkStatePercept\n"
                                            "WalkStateProvider CurrentWalkState\n");
  s.agent.start({"-c", "SimSparkConnection.port=" + std::to_string(s.server.port()), "-c",
                 "SimSparkConnection.unum=2", "-c", "DebugModule.port=" + std::to_string(s.useDebugPort())});
  double time = 10.;
  for(int i = 0; i < 500 && s.agent.isRunning(); ++i)
  {
    if(s.server.isConnected())
      s.server.send(testsupport::jointPerception(time += cycleSeconds, 2));
    s.agent.wait(20);
  }
  EXPECT_TRUE(s.agent.wait(10000)) << s.agent.output();
  EXPECT_NE(s.agent.errorOutput().find("WalkStateProvider requires PredictedWalkState\n"), std::string::npos)
    << s.agent.errorOutput();
}
