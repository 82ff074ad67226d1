#pragma once

#include "framework/DebugHandler.h"
#include "framework/DebugRegistry.h"
#include "framework/DebugSubscription.h"

#include <map>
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

  // Tells the client about its sets that the value's owner refused.
  void reportRefusedSets();

  DebugSubscriptions<DebugModifyEntry> subscriptions;
  // Entries this client set, with the refusal count seen when it did.
  std::map<DebugModifyEntry*, int> pendingSets;
};
