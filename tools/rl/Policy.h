#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tools/rl/Action.h"
#include "tools/rl/Math.h"
#include "tools/rl/StateToStateAction.h"
#include "tools/rl/Vector.h"

// Action selection over linear preferences s(a) = u . phi(a): a softmax
// policy whose parameters the actor learns, and a perturbed copy sharing its
// parameters that the learner follows to explore.

namespace Tavrel
{
constexpr const char* policyFile = "./tools/rl/Policy";

template <class T>
class Policy
{
public:
  virtual ~Policy() = default;
  virtual void update(const FeatureList<T>& phis) = 0;
  virtual double probability(const Action<T>& action) const = 0;
  virtual Action<T>* drawAction() = 0;
  /** A draw, as drawAction: the library's policies never pick the most probable action outright. */
  virtual Action<T>* drawBestAction() = 0;
};

template <class T>
class DiscreteActionPolicy : public virtual Policy<T>
{
};

template <class T>
class PolicyDistribution : public virtual Policy<T>
{
public:
  using VectorList = std::vector<Vector<T>*>;
  /** Gradient of log probability(action) per parameter vector; needs an update on the same phis first. */
  virtual const VectorList& gradLog(const FeatureList<T>& phis, const Action<T>& action) = 0;
  virtual const VectorList& parameters() const = 0;
};

namespace detail
{
/** Draws the first action whose cumulative probability reaches r; the last one when rounding leaves r unreached. */
template <class T>
Action<T>* drawFrom(const PVector<double>& distribution, const Actions<T>& actions, double r)
{
  double cumulative = 0.0;
  for(int i = 0; i < actions.dimension(); ++i)
  {
    Action<T>* action = actions.at(i);
    cumulative += distribution[action->id()];
    if(cumulative >= r)
      return action;
  }
  return actions.at(actions.dimension() - 1);
}

/** The largest preference, never below 0. */
template <class T>
double largestPreference(const Vector<T>& u, const FeatureList<T>& phis, const Actions<T>& actions)
{
  double m = 0.0;
  for(int i = 0; i < actions.dimension(); ++i)
    m = std::max(static_cast<double>(u.dot(phis.at(*actions.at(i)))), m);
  return m;
}
} // namespace detail

template <class T>
class StochasticPolicy : public DiscreteActionPolicy<T>
{
public:
  StochasticPolicy(RandomSource* random, Actions<T>* actions)
    : random(random), actions(actions), distribution(actions->dimension())
  {}

  double probability(const Action<T>& action) const override { return distribution[action.id()]; }

  Action<T>* drawAction() override
  {
    checkDistribution(distribution);
    return detail::drawFrom(distribution, *actions, random->uniform());
  }

  Action<T>* drawBestAction() override { return drawAction(); }

protected:
  RandomSource* random; // shared
  Actions<T>* actions;  // not owned
  PVector<double> distribution;
};

/** Softmax over s(a) = u . phi(a). */
template <class T>
class BoltzmannDistribution : public StochasticPolicy<T>, public PolicyDistribution<T>
{
public:
  using VectorList = typename PolicyDistribution<T>::VectorList;

  BoltzmannDistribution(RandomSource* random, Actions<T>* actions, int featureDimension)
    : StochasticPolicy<T>(random, actions), sumFeatures(featureDimension), gradient(featureDimension),
      u(featureDimension), parameterList{&u}, gradientList{&gradient}
  {}

  void update(const FeatureList<T>& phis) override
  {
    TAVREL_CHECK(this->actions->dimension() == phis.dimension(), "update", policyFile,
                 "Base::actions->dimension() == phi->dimension()");
    this->distribution.clear();
    sumFeatures.clear();
    // Shifting by the largest preference keeps exp from overflowing.
    const double m = detail::largestPreference(u, phis, *this->actions);
    double total = 0.0;
    for(int i = 0; i < this->actions->dimension(); ++i)
    {
      const Action<T>& action = *this->actions->at(i);
      const SVector<T>& phi = phis.at(action);
      const double p = std::exp(static_cast<double>(u.dot(phi)) - m);
      this->distribution[action.id()] = p;
      checkValue(p);
      total += p;
      sumFeatures.addToSelf(static_cast<T>(p), phi);
    }
    for(int i = 0; i < this->actions->dimension(); ++i)
    {
      double& p = this->distribution[this->actions->at(i)->id()];
      p /= total;
      checkValue(p);
    }
    sumFeatures.multiplyToSelf(static_cast<T>(1.0 / total));
  }

  double probability(const Action<T>& action) const override { return StochasticPolicy<T>::probability(action); }
  Action<T>* drawAction() override { return StochasticPolicy<T>::drawAction(); }
  Action<T>* drawBestAction() override { return StochasticPolicy<T>::drawBestAction(); }

  /** phi(action) minus the probability-weighted mean features of the last update. */
  const VectorList& gradLog(const FeatureList<T>& phis, const Action<T>& action) override
  {
    gradient.set(phis.at(action));
    gradient.subtractToSelf(sumFeatures);
    return gradientList;
  }

  const VectorList& parameters() const override { return parameterList; }
  PVector<T>& weights() { return u; }
  const PVector<T>& weights() const { return u; }

private:
  SVector<T> sumFeatures;
  SVector<T> gradient;
  PVector<T> u;
  VectorList parameterList;
  VectorList gradientList;
};

/**
 * The softmax with, per action and update, a chance epsilon of adding
 * `perturbation` to that action's preference. Shares the target policy's
 * parameter vector, so it explores around what the actor has learned.
 */
template <class T>
class BoltzmannDistributionPerturbed : public Policy<T>
{
public:
  BoltzmannDistributionPerturbed(RandomSource* random, Actions<T>* actions, Vector<T>* u, double epsilon,
                                 double perturbation)
    : random(random), actions(actions), u(u), distribution(actions->dimension()), epsilon(epsilon),
      perturbation(perturbation)
  {}

  /** Draws one uniform number per action whether or not it perturbs. */
  void update(const FeatureList<T>& phis) override
  {
    TAVREL_CHECK(actions->dimension() == phis.dimension(), "update", policyFile,
                 "actions->dimension() == phis->dimension()");
    distribution.clear();
    const double m = detail::largestPreference(*u, phis, *actions);
    double total = 0.0;
    for(int i = 0; i < actions->dimension(); ++i)
    {
      const Action<T>& action = *actions->at(i);
      const double r = random->uniform();
      const double b = epsilon > r ? perturbation : 0.0;
      const double p = std::exp(static_cast<double>(u->dot(phis.at(action))) + b - m);
      distribution[action.id()] = p;
      checkValue(p);
      total += p;
    }
    for(int i = 0; i < actions->dimension(); ++i)
    {
      double& p = distribution[actions->at(i)->id()];
      p /= total;
      checkValue(p);
    }
  }

  double probability(const Action<T>& action) const override { return distribution[action.id()]; }
  Action<T>* drawAction() override { return detail::drawFrom(distribution, *actions, random->uniform()); }
  Action<T>* drawBestAction() override { return drawAction(); }

private:
  RandomSource* random; // shared
  Actions<T>* actions;  // not owned
  Vector<T>* u;         // the target policy's parameters, not owned
  PVector<double> distribution;
  double epsilon;
  double perturbation;
};
} // namespace Tavrel
