#include "FormationAgentRun.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestPaths.h"

namespace formationtest
{
const char* const behaviorModules = "[main]\n"
                                    // First, so that a command read at the start of a cycle is
                                    // answered with what the previous cycle published.
                                    "DebugModule\n"
                                    "SimSparkConnection ServerMessage\n"
                                    "SimSparkConnection SimsparkInfo\n"
                                    "Parser FrameInfo\n"
                                    "Parser PlayerInfo\n"
                                    "Parser Gamestate\n"
                                    "Parser SimSparkLinePercept\n"
                                    "Parser BallPerceptPolar\n"
                                    "Parser FlagPercept\n"
                                    "Parser GoalPercept\n"
                                    "Parser RobotPartPercept\n"
                                    "Parser SensorData\n"
                                    "Parser ForceData\n"
                                    "Parser FSRData\n"
                                    "Parser HearMessage\n"
                                    "Parser JointData\n"
                                    "Parser Groundtruth\n"
                                    "MotionConfigLoader JointCalibration\n"
                                    "MotionConfigLoader RobotDimensions\n"
                                    "CognitionConfigLoader FieldDimensions\n"
                                    "CognitionConfigLoader SkillKickParameters\n"
                                    "RobotModelProvider FKModel\n"
                                    "TorsoAngleEstimator TorsoAngles\n"
                                    "TorsoAngleEstimator UprightVec\n"
                                    "GroundContactDetector GroundContactState\n"
                                    "TorsoPoseProvider TorsoPose\n"
                                    "TorsoPoseProvider Odometry\n"
                                    "FallDetector FallState\n"
                                    "PolarBallPerceptConverter BallPercept\n"
                                    "GroundtruthModule RobotPose\n"
                                    "GroundtruthModule BallPos\n"
                                    "GroundtruthModule LocalBallPos\n"
                                    "GroundtruthModule OtherRobots\n"
                                    "AugmentedSelfLocator LocalRobotPose\n"
                                    "NaiveAgentLocator LocalOtherRobots\n"
                                    "TeamComRecv TeamComInfo\n"
                                    "TeamComRecv TeamComDataIn\n"
                                    "TeamComDemux TC_BeliefShareIn\n"
                                    "TeamComDemux TC_FormationIn\n"
                                    "BeliefShare TC_BeliefShareOut\n"
                                    "BeliefShare TeamRobotPose\n"
                                    "BeliefShare TeamBallPos\n"
                                    "BeliefShare TeamOtherRobots\n"
                                    "BeliefShare GoalieBallPos\n"
                                    "BeliefShare ReceivedBallPos\n"
                                    "BlockOpponent BlockPosition\n"
                                    "Formation PlayerRole\n"
                                    "BeforeKickOff BeforeKickOffOutput\n"
                                    "Supporter SupporterOutput\n"
                                    "BehaviorCombinator SkillRequest\n"
                                    "BehaviorCombinator BeamRequest\n"
                                    "FootSelector ActiveFoot\n"
                                    "SkillGetBall SkillGetBallOutput\n"
                                    "SkillKick SkillKickOutput\n"
                                    "SkillDribble SkillDribbleOutput\n"
                                    "PathPlanning SafeWalkDirection\n"
                                    "SkillMoveToPos SkillMoveToPosOutput\n"
                                    "SkillCombinator MotionRequest\n"
                                    "WalkingEngineStandIn WalkingEngineOutput\n"
                                    "MotionSelector MotionSelection\n"
                                    "SpecialActions SpecialActionsOutput\n"
                                    "DeadMotion DeadMotionOutput\n"
                                    "KickMotion KickMotionOutput\n"
                                    "MotionCombinator JointRequest\n"
                                    "JointPDControl JointRequestWithSpeeds\n"
                                    "SimSparkSend\n";

namespace
{
std::string shippedFile(const std::string& relativePath)
{
  std::ifstream file(std::string(testsupport::sourceDir()) + "/" + relativePath);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

int freeLoopbackPort()
{
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

std::string perception(double time, const Situation& s)
{
  char text[512];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum %d) (team left) (t 0.00) (pm %s))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time, s.unum, s.playMode.c_str());
  std::string message = text;
  for(const char* name : {"hj1", "hj2", "laj1", "laj2", "laj3", "laj4", "raj1", "raj2", "raj3", "raj4", "llj1",
                          "llj2", "llj3", "llj4", "llj5", "llj6", "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"})
    message += std::string("(HJ (n ") + name + ") (ax 0.00))";
  message += "(FRP (n lf) (c 0 0 0) (f 0 0 22.5))(FRP (n rf) (c 0 0 0) (f 0 0 22.5))";
  std::snprintf(text, sizeof(text), "(GT (mypos (pose %g %g %g)) (B (%g %g 0.04))", s.x, s.y, s.heading, s.ballX,
                s.ballY);
  message += text;
  for(const TruthRobot& r : s.robots)
  {
    std::snprintf(text, sizeof(text), " (P (team %s) (id %d) (pose %g %g 0))", r.team.c_str(), r.unum, r.x, r.y);
    message += text;
  }
  message += ")";
  return message;
}
} // namespace

FormationAgentRun::~FormationAgentRun()
{
  if(debugFd >= 0)
    close(debugFd);
  if(agent.isRunning())
  {
    agent.sendSignal(SIGINT);
    server.closeConnection();
    agent.wait(5000);
  }
}

bool FormationAgentRun::start(const std::vector<std::string>& arguments)
{
  agent.writeFile("config/modules.cfg", behaviorModules);
  for(const char* file : {"config/FieldDimensions.cfg", "config/JointCalibration.cfg", "config/RobotDimensions.cfg"})
    agent.writeFile(file, shippedFile(file));
  const std::filesystem::path actions = std::filesystem::path(testsupport::sourceDir()) / "actions";
  std::filesystem::copy(actions, agent.path("actions"), std::filesystem::copy_options::recursive);
  debugPort = freeLoopbackPort();
  std::vector<std::string> all = {"-v", "-c", "Parser.parseGroundtruth=1", "-c", "SimSparkConnection.ip=127.0.0.1",
                                  "-c", "SimSparkConnection.port=" + std::to_string(server.port()),
                                  "-c", "DebugModule.port=" + std::to_string(debugPort)};
  all.insert(all.end(), arguments.begin(), arguments.end());
  agent.start(all);
  return server.waitForConnection(5000) && server.waitForFrames(1);
}

std::string FormationAgentRun::cycle(const Situation& situation)
{
  now += 0.02;
  last = situation;
  const std::size_t before = server.frameCount();
  // The first message of a connection is also answered by the init message.
  const std::size_t expected = before + (before == 1 ? 2 : 1);
  if(!server.send(perception(now, situation)) || !server.waitForFrames(expected, 5000))
    return "";
  return server.frames()[expected - 1];
}

bool FormationAgentRun::stop()
{
  agent.sendSignal(SIGINT);
  now += 0.02;
  server.send(perception(now, last));
  return agent.wait(5000) && agent.exitStatus() == 0;
}
bool FormationAgentRun::connectDebug()
{
  if(debugFd >= 0)
    return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while(std::chrono::steady_clock::now() < end)
  {
    debugFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(debugPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if(connect(debugFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
      return true;
    close(debugFd);
    debugFd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::vector<std::string> FormationAgentRun::debugLines(int timeoutMs)
{
  pollfd p{debugFd, POLLIN, 0};
  while(poll(&p, 1, timeoutMs) > 0)
  {
    char chunk[4096];
    const ssize_t n = recv(debugFd, chunk, sizeof(chunk), 0);
    if(n <= 0)
      break;
    debugBuffer.append(chunk, static_cast<std::size_t>(n));
    timeoutMs = 0;
  }
  std::vector<std::string> complete;
  for(std::size_t end; (end = debugBuffer.find('\n')) != std::string::npos; debugBuffer.erase(0, end + 1))
    complete.push_back(debugBuffer.substr(0, end));
  return complete;
}

std::string FormationAgentRun::get(const std::string& representation, const Situation& situation)
{
  if(!connectDebug())
    return "";
  const std::string command = "get representation:" + representation + "\n";
  if(::send(debugFd, command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size()))
    return "";
  const std::string prefix = "set representation:" + representation + " ";
  for(int i = 0; i < 20; ++i)
  {
    cycle(situation);
    for(const std::string& line : debugLines(50))
      if(line.compare(0, prefix.size(), prefix) == 0)
        return line.substr(prefix.size());
  }
  return "";
}
} // namespace formationtest
