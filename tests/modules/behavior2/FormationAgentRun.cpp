/*
 * Drives the agent through simulated server cycles, turning a Situation into the perception text
 * it receives and handing back its reply. start has to come first, since it puts the configuration
 * in place and launches the agent. Each cycle advances the shared clock and remembers its
 * situation, which stop sends once more to let the agent finish. get reads a representation over
 * the debug port and uses cycle to keep the agent running while it waits.
 */
#include "FormationAgentRun.h"

#include <cstdio>

#include "support/ModuleLists.h"

namespace formationtest
{
// DebugModule first, so that a command read at the start of a cycle is
// answered with what the previous cycle published.
const std::string behaviorModules = "[main]\nDebugModule\n" + testsupport::serverConnectionModules +
                                    testsupport::parserModules +
                                    "Parser Groundtruth\n"
                                    "MotionConfigLoader JointCalibration\n"
                                    "MotionConfigLoader RobotDimensions\n"
                                    "CognitionConfigLoader FieldDimensions\n"
                                    "CognitionConfigLoader SkillKickParameters\n" +
                                    testsupport::bodyModelModules +
                                    "FallDetector FallState\n"
                                    "PolarBallPerceptConverter BallPercept\n"
                                    "GroundtruthModule RobotPose\n"
                                    "GroundtruthModule BallPos\n"
                                    "GroundtruthModule LocalBallPos\n"
                                    "GroundtruthModule OtherRobots\n"
                                    "AugmentedSelfLocator LocalRobotPose\n"
                                    "NaiveAgentLocator LocalOtherRobots\n" +
                                    testsupport::teamComReceiveModules +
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
                                    "SkillCombinator MotionRequest\n" +
                                    testsupport::motionModules + testsupport::effectorModules;

namespace
{
// Builds one message from fixed body readings and the situation's ground truth. The gyro is zero,
// gravity lies along z and both feet carry the same load, so the body appears to stand still
// wherever the pose places it.
std::string perception(double time, const Situation& s)
{
  // The buffer holds one piece at a time and is copied into the message before reuse, so the
  // number of robots is not limited by its size. A single piece longer than 511 characters would
  // be cut off.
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
  // The GT expression stays open here so that the robots can be appended inside it; the lone
  // parenthesis after the loop closes it.
  std::snprintf(text, sizeof(text), "(GT (mypos (pose %g %g %g)) (B (%g %g 0.04))", s.x, s.y, s.heading, s.ballX,
                s.ballY);
  message += text;
  for(const TruthRobot& r : s.robots)
  {
    // A robot of team left with number 3 at (1.5, -2) becomes " (P (team left) (id 3) (pose 1.5 -2
    // 0))"; the heading is always 0.
    std::snprintf(text, sizeof(text), " (P (team %s) (id %d) (pose %g %g 0))", r.team.c_str(), r.unum, r.x, r.y);
    message += text;
  }
  message += ")";
  return message;
}
} // namespace

bool FormationAgentRun::start(const std::vector<std::string>& arguments)
{
  // The module list and the copied files must be in place before the agent is started at the end.
  writeModules(behaviorModules);
  for(const char* file : {"config/FieldDimensions.cfg", "config/JointCalibration.cfg", "config/RobotDimensions.cfg",
                          "actions"})
    copyShipped(file);
  useDebugPort();
  std::vector<std::string> all = {"-c", "Parser.parseGroundtruth=1"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return AgentScenario::start(all);
}

std::string FormationAgentRun::cycle(const Situation& situation)
{
  // The clock moves before sending, so the first perception carries 10.02. Steps of 0.02 s survive
  // the two decimals of the time field.
  now += 0.02;
  last = situation;
  const std::string answer = server.exchange(perception(now, situation));
  // Both failure markers become an empty string, so a caller cannot tell a failed send from a
  // missing reply.
  return answer == "(not sent)" || answer == "(no answer)" ? "" : answer;
}

bool FormationAgentRun::stop()
{
  // Time has to advance here too, as for any other perception. If no cycle has run, last is still
  // a default Situation.
  now += 0.02;
  return AgentScenario::stop(perception(now, last));
}

std::string FormationAgentRun::get(const std::string& representation, const Situation& situation)
{
  if(!debug.isConnected() && !connectDebug())
    return "";
  // Every cycle run while waiting also advances now and replaces last. Since DebugModule answers
  // from the previous cycle, the first answer after a change of situation can still describe the
  // old one.
  const auto replies = debug.getRepresentations({representation}, [&] { cycle(situation); });
  const auto found = replies.find(representation);
  return found == replies.end() ? "" : found->second;
}
} // namespace formationtest
