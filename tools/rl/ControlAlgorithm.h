/*
 * Learns state values and action preferences from a stream of transitions while acting by a
 * separate behaviour policy. OffPAC drives a step: it weighs the taken action by the ratio of
 * target to behaviour probability, gives the critic the cached features of the current state and
 * hands the critic's error to the actor. Critic and actor fold that ratio into eligibility traces,
 * which the start of an episode clears while the weights stay. initialize has to run before the
 * first learn, and the calls must then follow the episode state by state. Collaborators are plain
 * pointers that the caller keeps alive.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/rl/Action.h"
#include "tools/rl/Math.h"
#include "tools/rl/Policy.h"
#include "tools/rl/StateToStateAction.h"
#include "tools/rl/Trace.h"
#include "tools/rl/Vector.h"

// Learners of the Tavrel library: the GTD(lambda) critic, the off-policy
// actor with eligibility traces and the off-policy actor-critic (OffPAC) that
// follows a behaviour policy while improving a target policy.

namespace Tavrel
{
constexpr const char* controlAlgorithmFile = "./tools/rl/ControlAlgorithm";

template <class T>
class ParameterizedFunction
{
public:
  virtual ~ParameterizedFunction() = default;
  virtual void persist(const std::string& fileName) const = 0;
  /** False (reported) when a file is missing or malformed; the files after it are not read. */
  virtual bool resurrect(const std::string& fileName) = 0;
};

template <class T>
class LinearLearner : public ParameterizedFunction<T>
{
public:
  virtual void initialize() = 0;
  virtual void reset() = 0;
  virtual Vector<T>* weights() = 0;
};

template <class T>
class Predictor
{
public:
  virtual ~Predictor() = default;
  virtual double predict(const Vector<T>& phi) const = 0;
};

template <class T>
class OnPolicyTD : public Predictor<T>, public LinearLearner<T>
{
public:
  virtual double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, double r) = 0;
};

template <class T>
class OffPolicyTD : public Predictor<T>, public LinearLearner<T>
{
public:
  virtual double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, const double& rho, double r, double z) = 0;
};

// The using-declaration keeps the five-argument update visible; declaring the seven-argument
// overload would otherwise hide it.
template <class T>
class GVF : public OffPolicyTD<T>
{
public:
  using OffPolicyTD<T>::update;
  virtual double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, const double& gamma_tp1,
                        const double& lambda_tp1, const double& rho_t, const double& r_tp1, const double& z_tp1) = 0;
};

/** Linear GTD(lambda): value weights v and auxiliary weights w over a shared eligibility trace. */
template <class T>
class GTDLambda : public OnPolicyTD<T>, public GVF<T>
{
public:
  // The trace is dereferenced here, so it must exist with its final dimension: v and w take their
  // size from it.
  GTDLambda(double alpha_v, double alpha_w, double gamma, double lambda, Trace<T>* trace)
    : alpha_v(alpha_v), alpha_w(alpha_w), gamma(gamma), lambda(lambda), trace(trace),
      v(trace->traceVector()->dimension()), w(trace->traceVector()->dimension())
  {}

  // One body overrides two bases: Predictor is inherited through both OnPolicyTD and GVF, not
  // virtually, so a pointer to this class must be converted through one of those two to become a
  // Predictor.
  double predict(const Vector<T>& phi) const override { return static_cast<double>(v.dot(phi)); }

  // On-policy case: the ratio is 1 and z is 0, with gamma and lambda as the previous update left
  // them.
  double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, double r) override
  {
    const double one = 1.0, zero = 0.0;
    return update(phi_t, phi_tp1, gamma, lambda, one, r, zero);
  }

  void initialize() override { trace->clear(); }

  double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, const double& gamma_tp1, const double& lambda_tp1,
                const double& rho_t, const double& r_tp1, const double& z_tp1) override
  {
    // Copies: the defaulted overloads pass the members themselves, which step 8 overwrites.
    const double g = gamma_tp1, l = lambda_tp1;
    // TD error; z counts by the share 1 - g with which the return ends. With r 1, g 0.9, z 0.5 and
    // values 2 (next) and 1.5 (current): 1 + 0.05 + 1.8 - 1.5 = 1.35. It has to be taken before v
    // changes.
    delta = r_tp1 + (1.0 - g) * z_tp1 + g * static_cast<double>(v.dot(phi_tp1)) - static_cast<double>(v.dot(phi_t));
    // The decay uses the members, which still hold the gamma and lambda of the previous update,
    // not the g and l of this one.
    trace->update(gamma * lambda, phi_t, 1.0);
    Vector<T>& e = *trace->traceVector();
    // Scales the stored trace itself, so the ratio also carries into later steps; a rho of 0 wipes
    // out the credit of all earlier states.
    e.multiplyToSelf(static_cast<T>(rho_t));
    v.addToSelf(static_cast<T>(alpha_v * delta), e);
    // Gradient correction, which vanishes when l is 1. It needs w as it was before this step, so
    // both updates of w come after it.
    v.addToSelf(static_cast<T>(-(alpha_v * g * (1.0 - l) * static_cast<double>(w.dot(e)))), phi_tp1);
    // This must precede the delta term below, or w.dot(phi_t) would already contain the new error.
    w.addToSelf(static_cast<T>(-(alpha_w * static_cast<double>(w.dot(phi_t)))), phi_t);
    w.addToSelf(static_cast<T>(alpha_w * delta), e);
    // Kept as the decay of the next update, and from now on also the defaults of the two shorter
    // overloads.
    gamma = g;
    lambda = l;
    return delta;
  }

  double update(const Vector<T>& phi_t, const Vector<T>& phi_tp1, const double& rho, double r, double z) override
  {
    return update(phi_t, phi_tp1, gamma, lambda, rho, r, z);
  }

  // Forgets what was learned, unlike initialize; gamma and lambda keep the values of the last
  // update.
  void reset() override
  {
    trace->clear();
    v.clear();
    w.clear();
  }

  /** Only v is stored; w restarts from what it holds. */
  void persist(const std::string& fileName) const override { v.persist(fileName); }
  bool resurrect(const std::string& fileName) override { return v.resurrect(fileName); }
  Vector<T>* weights() override { return &v; }

  double lastDelta() const { return delta; }
  const PVector<T>& valueWeights() const { return v; }
  const PVector<T>& auxiliaryWeights() const { return w; }

private:
  double delta = 0.0;
  double alpha_v;
  double alpha_w;
  double gamma;
  double lambda;
  Trace<T>* trace; // not owned
  PVector<T> v;
  PVector<T> w;
};

template <class T>
class ActorOffPolicy : public ParameterizedFunction<T>
{
public:
  virtual void initialize() = 0;
  virtual void reset() = 0;
  virtual void update(const FeatureList<T>& phis, const Action<T>& action, double rho, double delta) = 0;
  virtual PolicyDistribution<T>* policy() const = 0;
  virtual Action<T>* proposeAction(const FeatureList<T>& phis) = 0;
  virtual double probability(const Action<T>& action) const = 0;
};

template <class T>
class AbstractActorOffPolicy : public ActorOffPolicy<T>
{
public:
  // Copies the list of pointers, not the vectors: the actor's steps write straight into the
  // policy's own weights, and a behaviour policy sharing them sees each change at its next update.
  explicit AbstractActorOffPolicy(PolicyDistribution<T>* targetPolicy)
    : targetPolicy(targetPolicy), parameters(targetPolicy->parameters())
  {}

  /** Parameter vector i goes to "<name>.<i>". */
  void persist(const std::string& fileName) const override
  {
    for(std::size_t i = 0; i < parameters.size(); ++i)
      parameters[i]->persist(fileName + "." + std::to_string(i));
  }

  bool resurrect(const std::string& fileName) override
  {
    // Vectors loaded before the failing one keep their new contents; nothing is rolled back.
    for(std::size_t i = 0; i < parameters.size(); ++i)
      if(!parameters[i]->resurrect(fileName + "." + std::to_string(i)))
        return false;
    return true;
  }

  void initialize() override { initialized = true; }

  void reset() override
  {
    for(Vector<T>* u : parameters)
      u->clear();
    // Blocks learning until initialize is called again, as ActorLambdaOffPolicy::update checks
    // this flag.
    initialized = false;
  }

  PolicyDistribution<T>* policy() const override { return targetPolicy; }

  Action<T>* proposeAction(const FeatureList<T>& phis) override
  {
    // Replaces the target policy's current distribution, so a later probability call refers to
    // these phis.
    targetPolicy->update(phis);
    return targetPolicy->drawBestAction();
  }

  // Refers to the phis of the target policy's last update.
  double probability(const Action<T>& action) const override { return targetPolicy->probability(action); }

protected:
  bool initialized = false;
  PolicyDistribution<T>* targetPolicy; // not owned
  std::vector<Vector<T>*> parameters;
};

/** Policy-gradient actor with one eligibility trace per parameter vector, decayed by lambda alone. */
template <class T>
class ActorLambdaOffPolicy : public AbstractActorOffPolicy<T>
{
public:
  // Trace i belongs to gradient i and parameter vector i. The list is read through the pointer on
  // every call, so it must outlive the actor.
  ActorLambdaOffPolicy(PolicyDistribution<T>* targetPolicy, double alpha_u, double lambda,
                       std::vector<Trace<T>*>* traces)
    : AbstractActorOffPolicy<T>(targetPolicy), alpha_u(alpha_u), lambda(lambda), traces(traces)
  {}

  void initialize() override
  {
    AbstractActorOffPolicy<T>::initialize();
    for(Trace<T>* trace : *traces)
      trace->clear();
  }

  void reset() override
  {
    AbstractActorOffPolicy<T>::reset();
    for(Trace<T>* trace : *traces)
      trace->clear();
  }

  void update(const FeatureList<T>& phis, const Action<T>& action, double rho, double delta) override
  {
    TAVREL_CHECK(this->initialized, "update", controlAlgorithmFile, "Base::initialized");
    // Relies on the target policy having just been updated on the same phis, as OffPAC::learn
    // does; otherwise the mean features subtracted would belong to another state.
    const auto& grads = this->targetPolicy->gradLog(phis, action);
    for(std::size_t i = 0; i < traces->size(); ++i)
    {
      Trace<T>* trace = traces->at(i);
      trace->update(lambda, *grads.at(i), 1.0);
      trace->traceVector()->multiplyToSelf(static_cast<T>(rho));
      // The trace already carries rho, so the step is only alpha_u * delta: with 0.1 and 1.35 the
      // parameters move by 0.135 times the trace.
      this->parameters.at(i)->addToSelf(static_cast<T>(alpha_u * delta), *trace->traceVector());
    }
  }

private:
  double alpha_u;
  double lambda;
  std::vector<Trace<T>*>* traces; // not owned
};

template <class T>
class Control : public ParameterizedFunction<T>
{
public:
  virtual Action<T>* initialize(const Vector<T>& x) = 0;
  virtual void reset() = 0;
  virtual Action<T>* proposeAction(const Vector<T>& x) = 0;
  virtual Action<T>* step(const Vector<T>& x_t, const Action<T>& a_t, const Vector<T>& x_tp1, const double& r,
                          const double& z) = 0;
  virtual double predict(const Vector<T>& x) const = 0;
  virtual const Predictor<T>* predictor() const = 0;
};

template <class T>
class OffPolicyControlLearner : public Control<T>
{
public:
  virtual void learn(const Vector<T>& x_t, const Action<T>& a_t, const Vector<T>& x_tp1, const double& r,
                     const double& z) = 0;
};

/** Off-policy actor-critic: follows `behavior`, learns the actor's target policy and the critic. */
template <class T>
class OffPAC : public OffPolicyControlLearner<T>
{
public:
  OffPAC(Policy<T>* behavior, OffPolicyTD<T>* critic, ActorOffPolicy<T>* actor, StateToStateAction<T>* toStateAction,
         Projector<T>* projector)
    : behavior(behavior), critic(critic), actor(actor), toStateAction(toStateAction), projector(projector),
      phi_t(std::make_unique<SVector<T>>(projector->dimension()))
  {
    // Made here rather than on first use: its index table is large (4 bytes per
    // feature) and the first decision of a game should not pay for it.
  }

  /** Writes "<path>.critic" and the actor's "<path>.actor.<i>". */
  void persist(const std::string& path) const override
  {
    critic->persist(path + ".critic");
    actor->persist(path + ".actor");
  }

  bool resurrect(const std::string& path) override
  {
    // The critic is read first; if the actor then fails, the critic keeps the weights it has just
    // loaded.
    return critic->resurrect(path + ".critic") && actor->resurrect(path + ".actor");
  }

  /** Starts an episode: traces cleared, weights kept; returns the behaviour policy's first action. */
  Action<T>* initialize(const Vector<T>& x) override
  {
    critic->initialize();
    actor->initialize();
    behavior->update(toStateAction->stateActions(x));
    Action<T>* a = behavior->drawAction();
    keepStateFeatures(*projector->project(x));
    return a;
  }

  void reset() override
  {
    // Call initialize again before the next learn: the actor may refuse updates after its reset.
    critic->reset();
    actor->reset();
  }

  Action<T>* proposeAction(const Vector<T>& x) override { return actor->proposeAction(toStateAction->stateActions(x)); }

  Action<T>* step(const Vector<T>& x_t, const Action<T>& a_t, const Vector<T>& x_tp1, const double& r,
                  const double& z) override
  {
    // Learning comes first because learn leaves the behaviour policy on x_t; the update below
    // moves it to x_tp1 with the weights just learned. The caller passes the returned action as
    // a_t of the next step.
    learn(x_t, a_t, x_tp1, r, z);
    behavior->update(toStateAction->stateActions(x_tp1));
    return behavior->drawAction();
  }

  double predict(const Vector<T>& x) const override { return critic->predict(*projector->project(x)); }
  const Predictor<T>* predictor() const override { return critic; }

  /** Needs initialize first: the critic learns from the features it cached. */
  void learn(const Vector<T>& x_t, const Action<T>& a_t, const Vector<T>& x_tp1, const double& r,
             const double& z) override
  {
    TAVREL_CHECK(hasStateFeatures, "learn", controlAlgorithmFile, "hasStateFeatures");
    // x_t serves only the policies and the actor; the critic uses the cached phi_t. So x_t must be
    // the state given to initialize or the x_tp1 of the previous call, or the two would learn from
    // different states.
    const FeatureList<T>& phis = toStateAction->stateActions(x_t);
    PolicyDistribution<T>* target = actor->policy();
    target->update(phis);
    behavior->update(phis);
    // Above 1 when the target policy favours the action more than the behaviour policy: 0.6 / 0.3
    // = 2, while 0.1 / 0.4 = 0.25. A zero divisor gives a non-finite ratio, which the check stops
    // before any weight changes.
    rho = target->probability(a_t) / behavior->probability(a_t);
    checkValue(rho);
    const SparseVector<T>& phi_tp1 = *projector->project(x_tp1);
    delta = critic->update(*phi_t, phi_tp1, rho, r, z);
    // Only after the critic's update, which reads phi_t as the current state; the next state then
    // becomes the current one for the following call.
    keepStateFeatures(phi_tp1);
    // The critic has already applied delta here; a non-finite one throws before it reaches the
    // actor's weights.
    checkValue(delta);
    actor->update(phis, a_t, rho, delta);
  }

  double lastRho() const { return rho; }
  double lastDelta() const { return delta; }

private:
  void keepStateFeatures(const SparseVector<T>& phi)
  {
    phi_t->set(phi);
    hasStateFeatures = true;
  }

  double rho = 0.0;
  double delta = 0.0;
  Policy<T>* behavior;                   // not owned
  OffPolicyTD<T>* critic;                // not owned
  ActorOffPolicy<T>* actor;              // not owned
  StateToStateAction<T>* toStateAction;  // not owned
  Projector<T>* projector;               // not owned
  std::unique_ptr<Vector<T>> phi_t; // features of the current state
  bool hasStateFeatures = false;     // set by initialize
};
} // namespace Tavrel
