/*
 * Serves many clients from one worker thread, which polls a wake pipe, the listener and every open
 * client socket together. Received bytes gather per client until they form frames, which are
 * recorded for that client. Test threads read the records and send under the mutex, and wait on
 * one condition variable that the worker notifies. A client stays in the list after its connection
 * closes, so its number and its recorded frames remain usable.
 */
#include "support/FakeTeamServer.h"
#include "support/ServerFrames.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport
{
FakeTeamServer::FakeTeamServer()
{
  // A whole team connects at once: room for all of them in the backlog.
  listenFd = listenOnLoopback(32, listenPort, "FakeTeamServer");
  if(pipe2(wakeFds, O_CLOEXEC) < 0)
  {
    ::close(listenFd);
    throw std::runtime_error("FakeTeamServer: pipe failed");
  }
  // Started last, since run() polls the listener and the pipe at once.
  worker = std::thread(&FakeTeamServer::run, this);
}

FakeTeamServer::~FakeTeamServer()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    // A plain bool, so it is written under the mutex that run() holds when reading it. The lock
    // must be gone before the join, or the worker could never get to the flag.
    stopping = true;
  }
  const char byte = 0;
  (void)!::write(wakeFds[1], &byte, 1);
  worker.join();
  for(auto& client : clients)
    if(client->fd >= 0)
      ::close(client->fd);
  ::close(listenFd);
  ::close(wakeFds[0]);
  ::close(wakeFds[1]);
}

void FakeTeamServer::dropClient(Client& client)
{
  // Called with the mutex held, by the worker thread only, so that a
  // descriptor is never closed under a poll that still uses it.
  if(client.fd >= 0)
    ::close(client.fd);
  client.fd = -1;
  client.pending.clear();
  changed.notify_all();
}

void FakeTeamServer::run()
{
  char buffer[65536];
  std::vector<pollfd> entries;
  std::vector<Client*> polled; // entries[i + 2] belongs to polled[i]
  for(;;)
  {
    entries.clear();
    polled.clear();
    entries.push_back({wakeFds[0], POLLIN, 0});
    entries.push_back({listenFd, POLLIN, 0});
    {
      std::lock_guard<std::mutex> lock(mutex);
      if(stopping)
        return;
      for(auto& client : clients)
        if(client->fd >= 0)
        {
          entries.push_back({client->fd, POLLIN, 0});
          // These pointers outlast the lock: clients are never removed, and growth of the vector
          // moves the owning pointers, not the objects. With client 1 closed, entries[2] belongs
          // to client 0 and entries[3] to client 2.
          polled.push_back(client.get());
        }
    }
    const int result = ::poll(entries.data(), entries.size(), 200);
    if(result < 0 && errno != EINTR)
      return;
    if(result <= 0)
      continue;
    if(entries[0].revents)
    {
      char drain[64];
      (void)!::read(wakeFds[0], drain, sizeof(drain));
      // Back to the top, where the stopping flag is checked.
      continue;
    }
    if(entries[1].revents)
    {
      const int accepted = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if(accepted >= 0)
      {
        const int one = 1;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        auto client = std::make_unique<Client>();
        client->fd = accepted;
        std::lock_guard<std::mutex> lock(mutex);
        // The new client is not in polled yet; its first bytes are read in the next round.
        clients.push_back(std::move(client));
        changed.notify_all();
      }
    }
    for(std::size_t i = 0; i < polled.size(); ++i)
    {
      if(!entries[i + 2].revents)
        continue;
      Client& client = *polled[i];
      // Received without the mutex, which is possible because only this thread changes the
      // descriptor of a listed client.
      const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
      std::lock_guard<std::mutex> lock(mutex);
      if(n < 0 && errno == EINTR)
        continue;
      if(n <= 0)
        dropClient(client);
      else
        handleInput(client, buffer, static_cast<std::size_t>(n));
    }
  }
}

void FakeTeamServer::handleInput(Client& client, const char* data, std::size_t n)
{
  client.pending.append(data, n);
  // Only whole frames leave pending; a partial one waits there for more bytes. Input that
  // takeFrames() rejects ends the connection.
  if(!takeFrames(client.pending, [&client](std::string text) { client.received.push_back(std::move(text)); }))
  {
    dropClient(client);
    return;
  }
  changed.notify_all();
}

bool FakeTeamServer::waitForClients(std::size_t count, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  // Clients that have closed again still count.
  return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return clients.size() >= count; });
}

std::size_t FakeTeamServer::clientCount() const
{
  std::lock_guard<std::mutex> lock(mutex);
  return clients.size();
}

bool FakeTeamServer::isConnected(std::size_t client) const
{
  std::lock_guard<std::mutex> lock(mutex);
  return client < clients.size() && clients[client]->fd >= 0;
}

bool FakeTeamServer::waitForAllDisconnected(int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    // With no clients at all this is true at once, so wait for the clients first.
    for(const auto& client : clients)
      if(client->fd >= 0)
        return false;
    return true;
  });
}

bool FakeTeamServer::waitForFrames(std::size_t client, std::size_t count, int timeoutMs)
{
  std::unique_lock<std::mutex> lock(mutex);
  // The client may not have been accepted yet; the wait then covers both its arrival and its
  // frames.
  return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return client < clients.size() && clients[client]->received.size() >= count; });
}

std::vector<std::string> FakeTeamServer::frames(std::size_t client) const
{
  std::lock_guard<std::mutex> lock(mutex);
  // An unknown number gives an empty list, just like a client that has sent nothing.
  return client < clients.size() ? clients[client]->received : std::vector<std::string>();
}

std::size_t FakeTeamServer::frameCount(std::size_t client) const
{
  std::lock_guard<std::mutex> lock(mutex);
  return client < clients.size() ? clients[client]->received.size() : 0;
}

bool FakeTeamServer::send(std::size_t client, const std::string& text)
{
  const std::string bytes = frame(text);
  std::lock_guard<std::mutex> lock(mutex);
  if(client >= clients.size() || clients[client]->fd < 0)
    return false;
  const int fd = clients[client]->fd;
  const char* data = bytes.data();
  std::size_t n = bytes.size();
  while(n > 0)
  {
    // The mutex is held until the whole frame is out, so frames sent by two threads cannot mix.
    // One call may take only part of the data, hence the loop.
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if(sent < 0 && errno == EINTR)
      continue;
    if(sent <= 0)
      return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}
}
