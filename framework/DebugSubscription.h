#pragma once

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
