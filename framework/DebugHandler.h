#pragma once

#include "framework/DebugData.h"
#include "framework/DebugQueue.h"

#include <memory>
#include <string>
#include <utility>

// Base of the command handlers of one debug client. The interface and the
// handler talk only through the queues, each with one producer and one
// consumer.
class DebugHandler
{
public:
  struct Queues
  {
    DebugQueue<std::string> input;                            // command lines for this handler
    DebugQueue<std::unique_ptr<DebugData>> output;            // replies; the interface sends them
    DebugQueue<std::string> commandLines;                     // "word TYPE" per command served
    DebugQueue<std::pair<std::string, std::string>> registrations; // (type, name) of new names
  };

  virtual ~DebugHandler() = default;

  // One pass: announce new names, report accesses, then execute the input.
  virtual void handle() = 0;

  Queues queues;
};
