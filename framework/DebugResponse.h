#pragma once

#include "framework/DebugHandler.h"
#include "framework/DebugRegistry.h"
#include "framework/DebugSubscription.h"

#include <string>

// Serves "dr NAME [on|once|off]": switches debug requests and returns the text
// their code writes after each access.
class DebugResponse : public DebugHandler
{
public:
  DebugResponse();

  void handle() override;

private:
  void execute(const std::string& line);
  void activate(DebugRequest& request, int mode);

  DebugSubscriptions<DebugRequest> subscriptions;
};
