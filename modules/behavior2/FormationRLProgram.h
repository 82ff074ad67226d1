#pragma once

#include <memory>
#include <string>
#include <vector>

#include "modules/behavior2/FormationProjector.h"
#include "tools/rl/ControlAlgorithm.h"

/**
 * The formation learner's off-policy actor-critic agent: n state values in,
 * one of m formation positions out. Constants and wiring are fixed because
 * stored weight files are only meaningful for the agent that wrote them (same
 * seed words, feature count and construction order of the random draws).
 *
 * The agent is large: three dense vectors of 2000001 doubles (critic v and w,
 * actor u) and about 2 m + 8 sparse vectors whose index tables take 8 MB each.
 */
class FormationRLProgram
{
public:
  FormationRLProgram(int numStateVars, int numActions);
  FormationRLProgram(const FormationRLProgram&) = delete;
  FormationRLProgram& operator=(const FormationRLProgram&) = delete;

  /** Clears every weight and trace. */
  void reset();
  /** Starts an episode on x_tp1: traces cleared, weights kept, action from the behaviour policy. */
  void initialize();
  /** Learns from (x_t, action, reward, x_tp1) and takes the behaviour policy's next action. */
  void step();
  /** An action of the target policy for x_tp1, without learning. */
  void proposeAction();

  void persist(const std::string& path) const;
  /** False (reported) when a weight file is missing or malformed. */
  bool resurrect(const std::string& path);

  int currentActionId() const { return currentAction ? currentAction->id() : -1; }
  Tavrel::PVector<double>& nextState() { return x_tp1; }
  const Tavrel::PVector<double>& lastState() const { return x_t; }
  void setReward(float r) { reward = r; }

  /** The weight vectors the files hold: critic value weights and target policy parameters. */
  const Tavrel::PVector<double>& criticWeights() const;
  const Tavrel::PVector<double>& actorWeights() const { return targetPolicy.weights(); }
  Tavrel::PVector<double>& criticWeights();
  Tavrel::PVector<double>& actorWeights() { return targetPolicy.weights(); }

  /** vectorNorm of the projector (16 n + 1), by which the step sizes are divided. */
  double featureNorm() const { return projector.vectorNorm(); }
  FormationProjector& getProjector() { return projector; }

private:
  Tavrel::RandomSource random;
  FormationProjector projector;
  Tavrel::ActionArray<double> actions;
  Tavrel::StateActionTilings<double> toStateAction;
  Tavrel::BoltzmannDistribution<double> targetPolicy;
  Tavrel::RTrace<double> criticInnerTrace;
  Tavrel::MaxLengthTrace<double> criticTrace;
  Tavrel::GTDLambda<double> critic;
  Tavrel::RTrace<double> actorTrace;
  std::vector<Tavrel::Trace<double>*> actorTraces;
  Tavrel::ActorLambdaOffPolicy<double> actor;
  Tavrel::BoltzmannDistributionPerturbed<double> behaviorPolicy;
  Tavrel::OffPAC<double> control;
  float reward = 0.f;
  float z = 0.f; // no terminal pseudo-reward in this task
  Tavrel::Action<double>* currentAction = nullptr;
  Tavrel::PVector<double> x_t;
  Tavrel::PVector<double> x_tp1;
};
