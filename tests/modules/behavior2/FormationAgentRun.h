#pragma once

// The real agent with the team-behaviour layer on top of the simulator's
// ground truth, driven by a fake simulation server on a loopback port: for
// end-to-end tests of role assignment and placement.

#include <string>
#include <vector>

#include "support/AgentScenario.h"

namespace formationtest
{
/** One robot in the ground truth: team name, player number, pose (m, rad). */
struct TruthRobot
{
  std::string team;
  int unum;
  double x;
  double y;
};

/** What a perception carries. */
struct Situation
{
  int unum = 2;
  std::string playMode = "BeforeKickOff"; // the server's text, for the left team
  double x = 0.0, y = 0.0, heading = 0.0; // true own pose (m, rad)
  double ballX = 0.0, ballY = 0.0;
  std::vector<TruthRobot> robots;
};

/**
 * Module configuration of the test runs: perception, body model, ground truth
 * for pose, ball and robots, team communication for what teammates report,
 * the behaviour layer, the skill layer and motion control.
 */
extern const std::string behaviorModules;

class FormationAgentRun : public testsupport::AgentScenario
{
public:
  /** Starts the agent with the shipped body and field files and these extra arguments. */
  bool start(const std::vector<std::string>& arguments = {});
  /** Sends one perception 20 ms after the last and returns the agent's reply ("" without one). */
  std::string cycle(const Situation& situation);
  /** Ctrl+C, one more perception so that the cycle loop sees it; true on an orderly end. */
  bool stop();

  /**
   * The text form of a representation from the debug port ("" when none came):
   * asks for it, then runs cycles of the situation until the answer is there.
   */
  std::string get(const std::string& representation, const Situation& situation);

  double now = 10.0; // s, server time of the last perception
  Situation last;
};
} // namespace formationtest
