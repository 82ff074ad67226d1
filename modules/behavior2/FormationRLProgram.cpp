#include "modules/behavior2/FormationRLProgram.h"

namespace
{
// Seed words of the shared random source; the hashing seed is its first draw.
constexpr std::uint32_t seedX = 0x2a1c96f7u;
constexpr std::uint32_t seedY = 0x104544deu;
constexpr std::uint32_t seedZ = 0x5c1a2653u;
constexpr std::uint32_t seedW = 0xe4790ff4u;

constexpr double traceThreshold = 1e-8;
constexpr int criticTraceMaxLength = 2000;
// Step sizes are divided by the number of features a projection sets, so a
// step moves the prediction by about alpha times the error.
constexpr double criticStepSize = 0.01;
constexpr double actorStepSize = 0.0001;
constexpr double discount = static_cast<double>(0.9f);
constexpr double traceDecay = 0.2;
constexpr double explorationChance = static_cast<double>(0.01f);
constexpr double explorationBonus = 0.5;
} // namespace

FormationRLProgram::FormationRLProgram(int numStateVars, int numActions)
  : random(seedX, seedY, seedZ, seedW), projector(numStateVars, &random), actions(numActions),
    toStateAction(&projector, &actions),
    targetPolicy(&random, &actions, projector.dimension()),
    criticInnerTrace(projector.dimension(), traceThreshold), criticTrace(&criticInnerTrace, criticTraceMaxLength),
    critic(criticStepSize / projector.vectorNorm(), 0.0, discount, traceDecay, &criticTrace),
    actorTrace(projector.dimension(), traceThreshold), actorTraces{&actorTrace},
    actor(&targetPolicy, actorStepSize / projector.vectorNorm(), traceDecay, &actorTraces),
    behaviorPolicy(&random, &actions, &targetPolicy.weights(), explorationChance, explorationBonus),
    control(&behaviorPolicy, &critic, &actor, &toStateAction, &projector), x_t(numStateVars), x_tp1(numStateVars)
{
  // Action i carries the single value i (the position offset it stands for).
  for(int i = 0; i < numActions; ++i)
    actions.push_back(i, static_cast<double>(i));
}

void FormationRLProgram::reset()
{
  control.reset();
}

void FormationRLProgram::initialize()
{
  currentAction = control.initialize(x_tp1);
  x_t.set(x_tp1);
}

void FormationRLProgram::step()
{
  if(!currentAction) // no episode under way: learning needs the features of its start
  {
    initialize();
    return;
  }
  currentAction = control.step(x_t, *currentAction, x_tp1, static_cast<double>(reward), static_cast<double>(z));
  x_t.set(x_tp1);
}

void FormationRLProgram::proposeAction()
{
  currentAction = control.proposeAction(x_tp1);
}

void FormationRLProgram::persist(const std::string& path) const
{
  control.persist(path);
}

bool FormationRLProgram::resurrect(const std::string& path)
{
  return control.resurrect(path);
}

const Tavrel::PVector<double>& FormationRLProgram::criticWeights() const
{
  return critic.valueWeights();
}

Tavrel::PVector<double>& FormationRLProgram::criticWeights()
{
  return static_cast<Tavrel::PVector<double>&>(*critic.weights());
}
