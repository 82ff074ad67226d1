#pragma once

#include <memory>
#include <vector>

#include "tools/rl/Math.h"

// Discrete actions of the Tavrel library. An action's id is its index in
// every per-action table (probabilities, feature vectors).

namespace Tavrel
{
constexpr const char* actionFile = "./tools/rl/Action";

template <class T>
class Action
{
public:
  explicit Action(int id) : actionId(id) {}

  int id() const { return actionId; }
  const std::vector<T>& getValues() const { return values; }

  void push_back(const T& value) { values.push_back(value); }

  void update(int i, const T& value)
  {
    TAVREL_CHECK(i < static_cast<int>(values.size()), "update", actionFile, "i < static_cast<int>(values.size())");
    values[static_cast<std::size_t>(i)] = value;
  }

private:
  int actionId;
  std::vector<T> values;
};

/** An ordered set of actions; indices are checked against the upper bound only. */
template <class T>
class Actions
{
public:
  virtual ~Actions() = default;

  virtual int dimension() const = 0;
  virtual Action<T>* operator[](int index) const = 0;
  virtual Action<T>* at(int index) const = 0;
  virtual void push_back(int index, const T& value) = 0;
  virtual void erase(int id) = 0;
  virtual void update(int actionIndex, int i, const T& value) = 0;

protected:
  std::vector<Action<T>*> actions;
};

/** n actions with ids 0..n-1, owned. */
template <class T>
class ActionArray : public Actions<T>
{
public:
  explicit ActionArray(int n)
  {
    for(int id = 0; id < n; ++id)
    {
      owned.push_back(std::make_unique<Action<T>>(id));
      this->actions.push_back(owned.back().get());
    }
  }

  int dimension() const override { return static_cast<int>(this->actions.size()); }

  Action<T>* operator[](int index) const override
  {
    checkIndex(index, "operator[]");
    return this->actions[static_cast<std::size_t>(index)];
  }

  Action<T>* at(int index) const override
  {
    checkIndex(index, "at");
    return this->actions[static_cast<std::size_t>(index)];
  }

  void push_back(int index, const T& value) override
  {
    checkIndex(index, "push_back");
    this->actions[static_cast<std::size_t>(index)]->push_back(value);
  }

  /** Removes the first action with this id from the list; it stays owned until the set is destroyed. */
  void erase(int id) override
  {
    for(auto it = this->actions.begin(); it != this->actions.end(); ++it)
      if((*it)->id() == id)
      {
        this->actions.erase(it);
        return;
      }
  }

  void update(int actionIndex, int i, const T& value) override
  {
    TAVREL_CHECK(actionIndex < static_cast<int>(this->actions.size()), "update", actionFile,
                 "actionIndex < static_cast<int>(Base::actions.size())");
    this->actions[static_cast<std::size_t>(actionIndex)]->update(i, value);
  }

private:
  void checkIndex(int index, const char* func) const
  {
    TAVREL_CHECK(index < static_cast<int>(this->actions.size()), func, actionFile,
                 "index < static_cast<int>(Base::actions.size())");
  }

  std::vector<std::unique_ptr<Action<T>>> owned;
};
} // namespace Tavrel
