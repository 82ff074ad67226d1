/*
 * Exchanges representations with other programs over TCP: it serves this program's own to
 * subscribed clients and fetches foreign ones from a remote host. hubPass accepts clients, reads
 * messages and sends queued output; handle turns requests into subscriptions and data into records
 * kept by name. markReady, called in a process's own thread, queues its subscribed representations
 * for a later hubPass. fetch waits for a record and requests it over a connection opened on
 * demand. One mutex guards the connections, processes and record map; each record's contents have
 * their own.
 */
#include "framework/NetworkConnection.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/TCPSocket.h"
#include "framework/Log.h"
#include "framework/Logging.h"
#include "framework/Process.h"
#include "framework/Representation.h"
#include "framework/StopFlag.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <string_view>
#include <thread>

namespace
{
// Size of the binary form of a representation as it stands, without writing it
// anywhere (for the size warning).
class CountingStream : public PhysicalOutStream
{
public:
  void write(const void*, int size) override { count += size; }
  int count = 0;
};

int binarySize(Representation& representation)
{
  CountingStream counter;
  OutStream out(counter, true);
  representation.serialize(nullptr, &out);
  return counter.count;
}

// Call this right after the failing call, while errno still belongs to it. An interrupted call
// counts as one to try again.
bool wouldBlock()
{
  return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void putInt(std::vector<char>& out, std::int32_t value)
{
  const char* bytes = reinterpret_cast<const char*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(value));
}
}

// Held by unique_ptr, because subscriptions store raw Peer pointers that must survive growth of
// the client list. With 1000 bytes in `out` and 400 sent, the next send starts at offset 400.
struct NetworkConnection::Peer
{
  std::unique_ptr<net::TCPSocket> socket;
  std::string name; // address:port, for messages
  NetworkMessageReader reader;
  std::vector<char> out; // messages not yet sent
  std::size_t sent = 0;  // bytes of `out` already sent
  bool dropping = false; // data is being dropped because the peer does not keep up
};

NetworkConnection::NetworkConnection() = default;

NetworkConnection::~NetworkConnection()
{
  shutdown();
}

// Returns true at once when a server already exists, ignoring the new settings. Otherwise it tries
// portCount ports upwards from localPort and asks the program to stop when none works.
bool NetworkConnection::setUp(const Settings& settings)
{
  std::lock_guard<std::mutex> lock(mutex);
  if(server)
    return true;
  remoteHost = settings.remoteHost;
  remotePort = settings.remotePort;
  allowedAddresses.clear();
  try
  {
    net::Addr address(0, remoteHost);
    allowedAddresses.push_back(address.getAddress());
  }
  catch(const net::HostNotFound&)
  {
    logging::info("NetworkModule: remote host %s not found; accepting connections from this machine only.\n",
                  remoteHost.c_str());
  }

  for(int i = 0; i < portCount; ++i)
  {
    // Port 0 lets the system choose (tests).
    const int port = settings.localPort == 0 ? 0 : settings.localPort + i;
    try
    {
      auto socket = std::make_unique<net::TCPSocket>();
      // Set before bind, so that a restarted program can take the port while old connections still
      // linger in the system.
      socket->setReuseAddress(true);
      socket->bind(net::Addr(port, 0u));
      socket->setNonBlocking(true);
      socket->listen(32);
      localPort = socket->getLocalAddress().getPort();
      server = std::move(socket);
      break;
    }
    catch(const net::NetError&)
    {
    }
    if(settings.localPort == 0)
      break;
  }
  if(!server)
  {
    logging::info("NetworkModule: Could not init server socket!\n");
    stopRequested = true;
    return false;
  }
  if(image.empty())
    image.resize(65536);
  return true;
}

void NetworkConnection::addProcess(Process* process)
{
  std::lock_guard<std::mutex> lock(mutex);
  for(const auto& entry : processes)
    if(entry->process == process)
      return;
  processes.push_back(std::make_unique<ProcessEntry>());
  processes.back()->process = process;
}

void NetworkConnection::markReady(Process* process)
{
  // The process's own thread copies its subscribed representations, between
  // two of its cycles: nothing of its own is being updated now. The hub could
  // not: a provider that waits for input (the server connection) holds its
  // representation for nearly the whole cycle, so the hub would mostly find
  // it locked and, on a loaded machine, never send it.
  std::lock_guard<std::mutex> lock(mutex);
  for(const auto& entry : processes)
    if(entry->process == process)
    {
      // The first call only marks the process as served. handle skips unserved processes, so no
      // subscription can exist before that.
      if(!entry->served)
        entry->served = true;
      else
        for(const Subscription& subscription : entry->subscriptions)
          appendData(*subscription.representation, *subscription.peer);
      return;
    }
}

bool NetworkConnection::isAllowed(std::uint32_t address) const
{
  if((address >> 24) == 127)
    return true;
  return std::find(allowedAddresses.begin(), allowedAddresses.end(), address) != allowedAddresses.end();
}

// Receiving and sending take the lock separately, so other threads can queue data or look up
// records in between. After removeClient the index stays put, because the next client has moved
// into that place.
void NetworkConnection::hubPass()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(!server)
      return;
    accept();
    for(std::size_t i = 0; i < clients.size();)
    {
      if(receiveFrom(*clients[i], true))
        ++i;
      else
        removeClient(i);
    }
    if(remote && !receiveFrom(*remote, false))
      closeRemote();
  }

  std::lock_guard<std::mutex> lock(mutex);
  for(std::size_t i = 0; i < clients.size();)
  {
    if(flush(*clients[i]))
      ++i;
    else
      removeClient(i);
  }
}

void NetworkConnection::accept()
{
  for(;;)
  {
    net::Addr from;
    net::TCPSocket* accepted = server->accept(from);
    if(!accepted)
      return;
    std::unique_ptr<net::TCPSocket> socket(accepted);
    const std::string name = from.getHost() + ":" + std::to_string(from.getPort());
    if(!isAllowed(from.getAddress()))
    {
      logging::info("NetworkModule: refused connection from %s.\n", name.c_str());
      continue;
    }
    socket->setNonBlocking(true);
    auto peer = std::make_unique<Peer>();
    peer->socket = std::move(socket);
    peer->name = name;
    clients.push_back(std::move(peer));
  }
}

// False tells the caller to drop the peer: it closed the connection, failed or sent an invalid
// message. One receive may bring several messages, so the reader is drained before more is read.
bool NetworkConnection::receiveFrom(Peer& peer, bool incoming)
{
  // Takes what has arrived, up to one full message size per pass, so that a
  // flooding peer cannot keep the hub here.
  for(int budget = BUFFER_SIZE; budget > 0 && !stopRequested.load(std::memory_order_relaxed);)
  {
    int room = 0;
    char* space = peer.reader.receiveSpace(room);
    const int received = peer.socket->receive(space, static_cast<std::size_t>(room), 0, net::Socket::SINGLE_ATTEMPT);
    if(received == 0)
      return false;
    if(received < 0)
      return wouldBlock();
    peer.reader.received(received);
    budget -= received;

    NetworkMessage message;
    NetworkMessageReader::Status status;
    while((status = peer.reader.next(message)) == NetworkMessageReader::message)
      handle(message, peer, incoming);
    if(status == NetworkMessageReader::invalid)
    {
      logging::info("NetworkModule: dropping %s: %s.\n", peer.name.c_str(), peer.reader.error().c_str());
      return false;
    }
  }
  return true;
}

void NetworkConnection::handle(const NetworkMessage& message, Peer& peer, bool incoming)
{
  const std::string name(message.name, static_cast<std::size_t>(message.nameLength));
  if(message.type == NetworkMessage::data)
  {
    // Only the newest image is kept; an unread one is overwritten. The record is shared, so a
    // waiting fetch can keep using it after closeRemote clears the map.
    std::shared_ptr<Record>& record = received[name];
    if(!record)
      record = std::make_shared<Record>();
    std::lock_guard<std::mutex> lock(record->mutex);
    record->data.assign(message.image, message.image + message.imageLength);
    record->newData = true;
    return;
  }
  // Requests come from the programs that connected to our server; nothing is
  // sent back over our own outgoing connection.
  if(!incoming)
    return;
  for(const auto& entry : processes)
  {
    if(!entry->served)
      continue;
    for(ObjectLoader<Representation>* loader : entry->process->getRepresentations())
    {
      Representation* representation = loader->instance;
      if(!representation || representation->transferred || name != loader->getName())
        continue;
      // A repeated request adds nothing; a second entry would send the peer the same image twice
      // per cycle.
      for(const Subscription& subscription : entry->subscriptions)
        if(subscription.representation == representation && subscription.peer == &peer)
          return;
      entry->subscriptions.push_back({representation, &peer});
      return;
    }
  }
}

// Queues one data message without sending it; the caller holds the connection mutex, which also
// guards the scratch buffer `image`. The layout is total length, type byte, name length, name,
// image size, image, with integers in the machine's own byte order.
void NetworkConnection::appendData(Representation& representation, Peer& peer)
{
  // Other processes only read it (transfer copies), and only for a moment.
  representation.mutex.lock();
  int size = representation.writeToBufferChecked(image.data(), static_cast<int>(image.size()));
  // A negative size means the image did not fit, so the buffer doubles, from 65536 to 131072 and
  // on, up to REP_BUFFER_SIZE. It stays grown for later calls.
  while(size < 0 && image.size() < static_cast<std::size_t>(REP_BUFFER_SIZE))
  {
    image.resize(std::min<std::size_t>(image.size() * 2, REP_BUFFER_SIZE));
    size = representation.writeToBufferChecked(image.data(), static_cast<int>(image.size()));
  }
  representation.mutex.unlock();

  const char* name = representation.getName();
  const int nameLength = static_cast<int>(std::strlen(name));
  const long long total = static_cast<long long>(NetworkMessageReader::dataHeaderSize) + nameLength + size;
  const std::size_t pending = peer.out.size() - peer.sent;
  // The queue limit counts the unsent bytes plus this message. The dropping flag keeps the log to
  // one line per run of drops; the next message that fits clears it.
  if(size < 0 || total >= BUFFER_SIZE || pending + static_cast<std::size_t>(total) > static_cast<std::size_t>(REP_BUFFER_SIZE))
  {
    // Whole messages are dropped, never parts of one, so the peer stays in step.
    if(!peer.dropping)
      logging::info("NetworkModule: %s does not keep up or %s is too large; data dropped.\n", peer.name.c_str(), name);
    peer.dropping = true;
    return;
  }
  peer.dropping = false;
  // Sent bytes are cut off only once they make up half of the queue, which limits copying: with
  // 600 of 1000 sent, 400 bytes move; with 400 of 1000 sent, nothing does.
  if(peer.sent > 0 && peer.sent * 2 >= peer.out.size())
  {
    peer.out.erase(peer.out.begin(), peer.out.begin() + static_cast<std::ptrdiff_t>(peer.sent));
    peer.sent = 0;
  }
  putInt(peer.out, static_cast<std::int32_t>(total));
  peer.out.push_back(static_cast<char>(NetworkMessage::data));
  putInt(peer.out, nameLength);
  peer.out.insert(peer.out.end(), name, name + nameLength);
  putInt(peer.out, size);
  peer.out.insert(peer.out.end(), image.data(), image.data() + size);
}

bool NetworkConnection::flush(Peer& peer)
{
  if(peer.sent == peer.out.size())
    return true;
  // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising SIGPIPE,
  // which would end the process. A partial send leaves the rest for the next pass.
  const int sent = peer.socket->send(peer.out.data() + peer.sent, peer.out.size() - peer.sent, MSG_NOSIGNAL,
                                     net::Socket::SINGLE_ATTEMPT);
  if(sent < 0)
  {
    if(wouldBlock())
      return true;
    logging::error("NetworkModule send: %s\n", std::strerror(errno));
    return false;
  }
  if(sent == 0)
    return false;
  peer.sent += static_cast<std::size_t>(sent);
  if(peer.sent == peer.out.size())
  {
    peer.out.clear();
    peer.sent = 0;
  }
  return true;
}

// Subscriptions go first, since they point at the Peer that the erase below destroys; one left
// over would make markReady write through a dangling pointer.
void NetworkConnection::removeClient(std::size_t index)
{
  Peer* peer = clients[index].get();
  peer->socket->close();
  for(const auto& entry : processes)
  {
    auto& subscriptions = entry->subscriptions;
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [peer](const Subscription& s) { return s.peer == peer; }),
                        subscriptions.end());
  }
  clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(index));
  logging::info("Client removed.\n");
}

void NetworkConnection::closeRemote()
{
  if(remote)
  {
    remote->socket->close();
    remote.reset();
  }
  // Pending updates ask again once data from a new connection is missing.
  received.clear();
}

std::shared_ptr<NetworkConnection::Record> NetworkConnection::findRecord(const char* name)
{
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = received.find(std::string_view(name));
  return found == received.end() ? nullptr : found->second;
}

// Connects with the mutex released, on copies of host and port, so the hub and other processes go
// on meanwhile. Checking remote again under the lock settles a race between two connecting
// threads.
bool NetworkConnection::connectRemote()
{
  std::string host;
  int port;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if(remote)
      return true;
    host = remoteHost;
    port = remotePort;
  }
  std::unique_ptr<net::TCPSocket> socket;
  for(int i = 0; i < portCount && !socket && !stopRequested.load(std::memory_order_relaxed); ++i)
  {
    try
    {
      net::Addr address(port + i, host);
      auto candidate = std::make_unique<net::TCPSocket>(net::Addr(0, 0u));
      candidate->setNonBlocking(true);
      try
      {
        candidate->connect(address);
      }
      catch(const net::ConnectErr& error)
      {
        if(error.getCode() != EINPROGRESS)
          throw;
        // A host that does not answer must not hold the caller for the
        // system's connect timeout: one second per port.
        bool writable = false;
        for(int wait = 0; wait < 2 && !writable; ++wait)
          writable = candidate->canWrite(500000);
        // A socket also becomes writable when its connect has failed, so SO_ERROR decides. On
        // failure the candidate is destroyed and the next port is tried.
        int socketError = 0;
        socklen_t length = sizeof(socketError);
        if(!writable ||
           getsockopt(candidate->getDescriptor(), SOL_SOCKET, SO_ERROR, &socketError, &length) != 0 || socketError != 0)
          continue;
      }
      socket = std::move(candidate);
    }
    catch(const net::NetError&)
    {
    }
  }
  if(!socket)
  {
    logging::info("NetworkModule: No connection!\n");
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex);
  if(remote)
    return true; // another process connected meanwhile; ours goes
  remote = std::make_unique<Peer>();
  remote->name = host + ":" + std::to_string(socket->getPeerAddress().getPort());
  remote->socket = std::move(socket);
  return true;
}

// The first round finds no connection and opens one; the second sends. If the connection is gone
// again by then, nothing is sent and fetch asks again later.
void NetworkConnection::request(const std::string& name)
{
  const int nameLength = static_cast<int>(std::min<std::size_t>(name.size(), NetworkMessageReader::maxNameLength));
  for(int attempt = 0; attempt < 2; ++attempt)
  {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if(remote)
      {
        char message[NetworkMessageReader::headerSize + NetworkMessageReader::maxNameLength];
        const int total = NetworkMessageReader::writeRequest(message, name.data(), nameLength);
        logging::info("NetworkModule: Sending request for %s\n", name.c_str());
        // A request is small; should it not go out whole within a second the
        // connection is closed rather than left out of step.
        int sent = 0;
        // Five waits of 200 ms make up the second. The mutex stays held, so no other thread can
        // close remote or mix its bytes into the message.
        for(int wait = 0; sent < total && wait < 5 && !stopRequested.load(std::memory_order_relaxed); ++wait)
        {
          if(!remote->socket->canWrite(200000))
            continue;
          const int result = remote->socket->send(message + sent, static_cast<std::size_t>(total - sent), MSG_NOSIGNAL,
                                                  net::Socket::SINGLE_ATTEMPT);
          if(result > 0)
            sent += result;
          else if(result < 0 && wouldBlock())
            continue;
          else
          {
            if(result < 0)
              logging::error("send request: %s\n", std::strerror(errno));
            break;
          }
        }
        if(sent < total)
          closeRemote();
        return;
      }
    }
    if(attempt == 0 && !connectRemote())
      return;
  }
}

// Blocks until an image is read in exactly its full size; false means the program is to stop. An
// image that does not match is used up and logged, and the wait goes on.
bool NetworkConnection::fetch(Representation& representation, Log& log, bool pump)
{
  const char* name = representation.getName();
  std::shared_ptr<Record> record = findRecord(name);
  for(int k = 0;; ++k)
  {
    if(record)
    {
      // handle locks the connection mutex first and then this one, so nothing in this block may
      // take the connection mutex, or the two threads could deadlock.
      std::lock_guard<std::mutex> lock(record->mutex);
      if(record->newData)
      {
        record->newData = false;
        const int size = static_cast<int>(record->data.size());
        const int read = representation.readFromBufferChecked(record->data.data(), size);
        if(read == size)
          return true;
        log << "WARNING: Representation " << name << " received with different size! received "
            << (read < 0 ? binarySize(representation) : read) << ", expected " << size << "." << std::endl;
      }
    }
    if(stopRequested.load(std::memory_order_relaxed))
      return false;
    // At about 1 ms per round, the map is searched roughly every 10 ms and the request repeated
    // every 500 ms while no record exists. Round 0 does both, so the first request goes out
    // without delay.
    if(k % 10 == 0)
    {
      record = findRecord(name);
      if(k % 500 == 0 && !record)
        request(name);
    }
    // With pump set, the waiting caller drives the hub itself; otherwise another thread has to
    // call hubPass for data to arrive.
    if(pump)
      hubPass();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool NetworkConnection::isConnected()
{
  std::lock_guard<std::mutex> lock(mutex);
  return remote != nullptr;
}

std::size_t NetworkConnection::getClientCount()
{
  std::lock_guard<std::mutex> lock(mutex);
  return clients.size();
}

// Clears everything under one lock, so no thread sees a subscription whose peer is gone. A second
// call, such as the destructor's, finds nothing left to close.
void NetworkConnection::shutdown()
{
  std::lock_guard<std::mutex> lock(mutex);
  if(server)
  {
    logging::info("NetworkModule: closing all connections...\n");
  }
  clients.clear();
  if(server)
    server->close();
  server.reset();
  if(remote)
    remote->socket->close();
  remote.reset();
  received.clear();
  processes.clear();
  localPort = 0;
}
