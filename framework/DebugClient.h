#pragma once

#include "common/communication/TCPSocket.h"
#include "framework/DebugCommandReader.h"
#include "framework/DebugHandler.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// One connection of the debug interface with its command handlers.
struct DebugClient
{
  explicit DebugClient(std::size_t maxLineLength) : reader(maxLineLength) {}

  std::unique_ptr<net::TCPSocket> socket;
  std::string peer;                                // dotted address:port, for messages
  std::vector<std::unique_ptr<DebugHandler>> handlers; // a DebugModify, then a DebugResponse
  std::map<std::string, DebugHandler*> commands;   // command word -> handler serving it
  bool textMode = true;                            // false for good after a zero byte
  DebugCommandReader reader;
  std::string unsent;                              // replies a short send left over
  bool dropping = false;                           // replies are being dropped (client too slow)
};
