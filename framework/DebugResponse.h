#pragma once

#include "framework/DebugHandler.h"
#include "framework/DebugRegistry.h"
#include "framework/DebugSubscription.h"

#include <string>
#include <unordered_map>
#include <vector>

// Serves "dr NAME [on|once|off]": switches debug requests and returns the text
// their code writes after each access.
class DebugResponse : public DebugHandler
{
public:
  DebugResponse();

  void handle() override;

private:
  using Subscription = DebugSubscription<DebugRequest>;

  void execute(const std::string& line);
  void activate(DebugRequest& request, int mode);

  std::vector<Subscription*> active; // in activation order
  std::unordered_map<std::string, Subscription> subscriptions;
};
