#pragma once

#include "framework/Module.h"

MODULE(DebugModule)
END_MODULE

// Polls the program's one debug server once per cycle of its process. The
// server listens on configuration key "address" (default 127.0.0.1: a client
// can set any value, so it is reachable from this machine only unless the
// team opens it on purpose) at the first free port from "port" (12345) on.
class DebugModule : public DebugModuleBase
{
public:
  DebugModule();
  ~DebugModule() override;

  void execute() override;
};
