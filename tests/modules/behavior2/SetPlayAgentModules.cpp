/*
 * Helpers for tests that run the whole agent with the set-play behaviours added. The extended
 * module list is written to a configuration file that the agent is started with; the other
 * functions build a situation and count text in a string.
 */
#include "SetPlayAgentModules.h"

namespace setplaytest
{
std::string behaviourModules()
{
  std::string modules = formationtest::behaviorModules;
  const std::string combinator = "BehaviorCombinator SkillRequest\n";
  const std::size_t at = modules.find(combinator);
  // Without the combinator line the list is returned unchanged.
  if(at == std::string::npos)
    return modules;
  // Inserted in front of the combinator, so that the added modules are listed before it.
  modules.insert(at, "OppAnalyzer OppInfo\n"
                     "KickOffOwn KickOffOwnOutput\n"
                     "CornerkickOwn CornerkickOwnOutput\n"
                     "FreekickOpp FreekickOppOutput\n"
                     "GoalkickOwn GoalkickOwnOutput\n"
                     "GoalkickOpp GoalkickOppOutput\n"
                     "Striker2 StrikerOutput\n"
                     "Goalie GoalieOutput\n");
  return modules;
}

bool startWithBehaviours(formationtest::FormationAgentRun& run, const std::vector<std::string>& arguments)
{
  // The file has to exist before run.start(), whose arguments name it.
  run.agent.writeFile("config/behaviour.cfg", behaviourModules());
  std::vector<std::string> all = {"-c", "controller.modules=config/behaviour.cfg"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run.start(all);
}

formationtest::Situation situation(int unum, const std::string& playMode, double x, double y, double ballX,
                                   double ballY)
{
  formationtest::Situation s;
  s.unum = unum;
  s.playMode = playMode;
  s.x = x;
  s.y = y;
  s.ballX = ballX;
  s.ballY = ballY;
  return s;
}

// Matches do not overlap: "aa" is found once in "aaa".
int count(const std::string& text, const std::string& part)
{
  int n = 0;
  for(std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}
} // namespace setplaytest
