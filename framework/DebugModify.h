#pragma once

#include "framework/DebugHandler.h"
#include "framework/DebugRegistry.h"
#include "framework/DebugSubscription.h"

#include <string>

// Serves "get", "watch", "set", "setOnce" and "unset" on the debug values
// (representations, configuration values, timings, module values).
class DebugModify : public DebugHandler
{
public:
  DebugModify();
  // Ends this client's gets and watches: nobody is left to receive them.
  ~DebugModify() override;

  void handle() override;

private:
  void execute(const std::string& line);
  void setMode(DebugModifyEntry& entry, int mode);

  DebugSubscriptions<DebugModifyEntry> subscriptions;
};
