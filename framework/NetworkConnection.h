#pragma once

#include "framework/NetworkMessageReader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net
{
class TCPSocket;
}
class Log;
class Process;
class Representation;

// The program's side of the representation network protocol, shared by the
// network modules of all processes (see NetworkModule): a server socket on
// which remote programs connect and ask for representations, and one
// outgoing connection to the remote program's server, over which this
// program asks for the representations of its "network" lines.
//
// The hub (the network module of one process) does the socket work of both
// directions in `hubPass`; the other processes copy their subscribed
// representations when they complete a cycle (`markReady`), for the hub to
// send, and wait in `fetch` for data the hub has received.
//
// Everything a peer sends is checked (NetworkMessageReader); a peer that
// breaks the protocol is dropped. Every connection is read without blocking
// into its own reassembly buffer, so a peer that stops in the middle of a
// message delays nobody else. Connections are accepted from the configured
// remote host and from this machine only.
class NetworkConnection
{
public:
  static constexpr int BUFFER_SIZE = NetworkMessageReader::maxTotal;
  static constexpr int REP_BUFFER_SIZE = 10000000;
  static constexpr int portCount = 50;

  struct Settings
  {
    int localPort = 33345;
    int remotePort = 33345;
    std::string remoteHost = "127.0.0.1";
  };

  NetworkConnection();
  ~NetworkConnection();

  NetworkConnection(const NetworkConnection&) = delete;
  NetworkConnection& operator=(const NetworkConnection&) = delete;

  // Opens the server on the first free port of localPort ... localPort + 49
  // and takes the remote host and port, unless a server exists already.
  // False (after printing why) when no port could be opened.
  bool setUp(const Settings& settings);
  // Enters a process whose cycles the hub waits for (repeating is harmless).
  void addProcess(Process* process);
  // The process completed a cycle: called in its thread, which copies its
  // subscribed representations for the hub's next pass to send.
  void markReady(Process* process);

  // The hub's pass: accept, receive, send what the processes that completed a
  // cycle have copied.
  void hubPass();

  // Waits until data of the representation's name has arrived and reads it
  // into the representation; asks the remote program for it while none has
  // arrived. Returns false when stopRequested ended the wait. With `pump`
  // (the caller is the hub itself), every wait step also runs a hub pass,
  // since nobody else would receive the data.
  bool fetch(Representation& representation, Log& log, bool pump);

  // Closes every connection and forgets all received data and subscriptions.
  void shutdown();

  // Server port, 0 while there is none.
  int getLocalPort() const { return localPort; }
  bool isConnected();
  std::size_t getClientCount();

private:
  struct Peer;
  struct Record
  {
    std::mutex mutex;
    std::vector<char> data; // the last image
    bool newData = false;
  };
  struct Subscription
  {
    Representation* representation;
    Peer* peer;
  };
  struct ProcessEntry
  {
    Process* process;
    bool served = false;                     // a cycle has completed: requests may now subscribe
    std::vector<Subscription> subscriptions; // under the mutex
  };

  void accept();
  // Reads what the peer has sent and handles complete messages; false when
  // the connection ended or the peer broke the protocol.
  bool receiveFrom(Peer& peer, bool incoming);
  void handle(const NetworkMessage& message, Peer& peer, bool incoming);
  void appendData(Representation& representation, Peer& peer);
  // One attempt to send what the peer's buffer holds; false when the connection failed.
  bool flush(Peer& peer);
  void removeClient(std::size_t index);
  void closeRemote();
  // Under the mutex: sends a request, connecting first when needed.
  void request(const std::string& name);
  bool connectRemote();
  bool isAllowed(std::uint32_t address) const;
  std::shared_ptr<Record> findRecord(const char* name);

  std::mutex mutex; // sockets, peers, received and process entries
  std::unique_ptr<net::TCPSocket> server;
  std::vector<std::unique_ptr<Peer>> clients;
  std::unique_ptr<Peer> remote;
  std::map<std::string, std::shared_ptr<Record>, std::less<>> received;
  std::vector<std::unique_ptr<ProcessEntry>> processes;
  std::string remoteHost;
  int remotePort = 0;
  int localPort = 0;
  std::vector<std::uint32_t> allowedAddresses; // host byte order; loopback is always allowed
  std::vector<char> image;                     // under the mutex: one serialised representation
};
