#pragma once

// The real agent with the whole team-behaviour layer (set plays, goalie,
// second striker, opponent analysis) on the simulator's ground truth, run
// through FormationAgentRun.

#include <string>
#include <vector>

#include "FormationAgentRun.h"

namespace setplaytest
{
/** The role-assignment configuration of FormationAgentRun with the behaviours of the restarts, the goalie and the striker added. */
std::string behaviourModules();

/** Writes that configuration as "config/behaviour.cfg" and starts the agent on it. */
bool startWithBehaviours(formationtest::FormationAgentRun& run, const std::vector<std::string>& arguments = {});

/** A situation in a play mode: the player alone (unless robots are added), the ball at a field point. */
formationtest::Situation situation(int unum, const std::string& playMode, double x, double y, double ballX,
                                   double ballY);

/** Number of occurrences of a text. */
int count(const std::string& text, const std::string& part);
} // namespace setplaytest
