#pragma once

#include <string>
#include <unordered_map>
#include <vector>

// A client's interest in one debug request or value (owned by the client's
// handler, one per name). `lastAccess` is the target's access count when the
// subscription last looked, so a reply goes out only after a new access.
template <class Target>
struct DebugSubscription
{
  Target* target = nullptr;
  int mode = 0;          // requests: 0 off, 1 once, 2 on; values: 0 off, 1 get, 2 watch
  int lastAccess = 0;
  bool listed = false;   // in the handler's list of active subscriptions
};

// The subscriptions of one client's handler by name, and the active ones in
// the order they were activated (the order of the replies).
template <class Target>
class DebugSubscriptions
{
public:
  using Subscription = DebugSubscription<Target>;

  /** The subscription to `target`, created off (at its current access count) when there is none yet. */
  Subscription& of(Target& target, const std::string& name)
  {
    auto found = byName.find(name);
    if(found == byName.end())
    {
      Subscription fresh;
      fresh.target = &target;
      fresh.lastAccess = target.accessCount.load();
      found = byName.emplace(name, fresh).first;
    }
    return found->second;
  }

  /** Puts the subscription on the list of active ones, unless it is there. */
  void list(Subscription& subscription)
  {
    if(!subscription.listed)
    {
      subscription.listed = true;
      active.push_back(&subscription);
    }
  }

  /** Runs `visit` on the active subscriptions in order; those off afterwards leave the list. */
  template <class Visit> void visitActive(Visit visit)
  {
    std::size_t kept = 0;
    for(std::size_t i = 0; i < active.size(); ++i)
    {
      Subscription* subscription = active[i];
      visit(*subscription);
      if(subscription->mode != 0)
        active[kept++] = subscription;
      else
        subscription->listed = false;
    }
    active.resize(kept);
  }

  /** Runs `visit` on every subscription, active or not. */
  template <class Visit> void visitAll(Visit visit)
  {
    for(auto& entry : byName)
      visit(entry.second);
  }

private:
  std::vector<Subscription*> active;
  std::unordered_map<std::string, Subscription> byName;
};
