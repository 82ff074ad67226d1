#pragma once

#include "framework/DebugClient.h"

#include <memory>
#include <string>
#include <vector>

class DebugData;

// The debug server: a TCP server for developer tools, polled once per cycle by
// DebugModule (it has no thread of its own and never blocks). Clients send
// newline-terminated commands ("dr", "get", "watch", "set", "setOnce",
// "unset"); replies are text lines until the client sends a zero byte, then
// binary records (type byte, int32 payload length in host order, payload).
//
// The server listens on `address` (default loopback only: a client can set
// any value, on the robot including joint requests) at the first port from
// `firstPort` on that can be bound, trying `portCount` ports.
class DebugInterface
{
public:
  static constexpr int bufferSize = 0xA00000;
  static constexpr int defaultPort = 12345;
  static constexpr int defaultPortCount = 50;
  // Bounds on what clients can make the agent hold: a further client is told
  // and closed; a longer command line drops its client.
  static constexpr std::size_t maxClients = 8;
  static constexpr std::size_t maxLineLength = 64 * 1024;

  explicit DebugInterface(const std::string& address = "127.0.0.1", int firstPort = defaultPort,
                          int portCount = defaultPortCount);
  ~DebugInterface();

  DebugInterface(const DebugInterface&) = delete;
  DebugInterface& operator=(const DebugInterface&) = delete;

  // One pass: listen if not yet, accept, receive one read per client and run
  // its commands, send the replies.
  void poll();

  // The port the server listens on; 0 while it has none.
  int getPort() const { return port; }
  std::size_t getClientCount() const { return clients.size(); }

private:
  bool listen();
  void accept();
  // Receives once; false when the client has closed the connection.
  bool receive(DebugClient& client);
  void runHandlers(DebugClient& client);
  void send(DebugClient& client);
  // Appends one record in the client's mode to its unsent replies.
  void append(DebugClient& client, DebugData& data);

  std::string address;
  int firstPort;
  int portCount;
  int port = 0;
  std::unique_ptr<net::TCPSocket> server;
  std::vector<std::unique_ptr<DebugClient>> clients;
  std::vector<char> buffer; // receive buffer and scratch for binary records
};
