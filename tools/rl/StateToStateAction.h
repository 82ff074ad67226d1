#pragma once

#include <memory>
#include <vector>

#include "tools/rl/Action.h"
#include "tools/rl/Vector.h"

// From states to features: a projector turns a dense state into a sparse
// feature vector; the state-to-state-action map keeps one feature vector per
// action for the policies and learners.

namespace Tavrel
{
constexpr const char* stateToStateActionFile = "./tools/rl/StateToStateAction";

/**
 * Turns a state into sparse features. The returned vector belongs to the
 * projector and is overwritten by its next project; callers that keep a
 * projection copy it.
 */
template <class T>
class Projector
{
public:
  virtual ~Projector() = default;
  virtual const SparseVector<T>* project(const Vector<T>& x, int h1) = 0;
  virtual const SparseVector<T>* project(const Vector<T>& x) = 0;
  /** The number of features one projection sets. */
  virtual double vectorNorm() const = 0;
  /** Dimension of the feature vectors. */
  virtual int dimension() const = 0;
};

/** The feature vector of each action, entry k for the action with id k. */
template <class T>
class FeatureList
{
public:
  FeatureList() = default;
  FeatureList(const FeatureList&) = delete;
  FeatureList& operator=(const FeatureList&) = delete;

  void add(std::unique_ptr<SVector<T>> phi) { phis.push_back(std::move(phi)); }
  int dimension() const { return static_cast<int>(phis.size()); }

  const SVector<T>& at(const Action<T>& action) const
  {
    TAVREL_CHECK(action.id() < static_cast<int>(phis.size()), "at", stateToStateActionFile,
                 "action->id() < static_cast<int>(phis.size())");
    return *phis[static_cast<std::size_t>(action.id())];
  }

  void set(const Vector<T>& phi, const Action<T>& action)
  {
    TAVREL_CHECK(action.id() < static_cast<int>(phis.size()), "set", stateToStateActionFile,
                 "action->id() < static_cast<int>(phis.size())");
    phis[static_cast<std::size_t>(action.id())]->set(phi);
  }

  void clear()
  {
    for(auto& phi : phis)
      phi->clear();
  }

private:
  std::vector<std::unique_ptr<SVector<T>>> phis;
};

template <class T>
class StateToStateAction
{
public:
  virtual ~StateToStateAction() = default;
  virtual const SparseVector<T>* stateAction(const Vector<T>& x, const Action<T>& action) = 0;
  virtual const FeatureList<T>& stateActions(const Vector<T>& x) = 0;
  virtual const Actions<T>& getActions() const = 0;
  virtual double vectorNorm() const = 0;
  virtual int dimension() const = 0;
};

/** One tile-coded feature vector per action, from a projector that takes the action id as an input. */
template <class T>
class StateActionTilings : public StateToStateAction<T>
{
public:
  StateActionTilings(Projector<T>* projector, Actions<T>* actions) : projector(projector), actions(actions)
  {
    for(int i = 0; i < actions->dimension(); ++i)
      phis.add(std::make_unique<SVector<T>>(projector->dimension()));
  }

  /** With a single action the action is no input of the projection. */
  const SparseVector<T>* stateAction(const Vector<T>& x, const Action<T>& action) override
  {
    if(actions->dimension() == 1)
      return projector->project(x);
    return projector->project(x, action.id());
  }

  const FeatureList<T>& stateActions(const Vector<T>& x) override
  {
    TAVREL_CHECK(actions->dimension() == phis.dimension(), "stateActions", stateToStateActionFile,
                 "actions->dimension() == phis->dimension()");
    if(x.empty())
    {
      phis.clear();
      return phis;
    }
    for(int i = 0; i < actions->dimension(); ++i)
    {
      const Action<T>& action = *actions->at(i);
      phis.set(*stateAction(x, action), action);
    }
    return phis;
  }

  const Actions<T>& getActions() const override { return *actions; }
  double vectorNorm() const override { return projector->vectorNorm(); }
  int dimension() const override { return projector->dimension(); }

private:
  Projector<T>* projector; // not owned
  Actions<T>* actions;     // not owned
  FeatureList<T> phis;
};
} // namespace Tavrel
