/*
 * Serves debug clients over TCP, one non-blocking pass per poll call. Received bytes become
 * command lines, which are routed by their first word to the input queue of the handler that
 * claimed it; the handlers then run, and their replies are gathered in the client's unsent text
 * and sent as far as the socket takes them. One large buffer serves both for receiving and for
 * building binary records, so received bytes must reach the reader before a reply is appended.
 */
#include "framework/DebugInterface.h"

#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/TCPSocket.h"
#include "framework/DebugDataText.h"
#include "framework/DebugModify.h"
#include "framework/DebugResponse.h"
#include "framework/Logging.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <sys/socket.h>

namespace
{
// A client that reads slower than we reply may hold back this much; beyond it
// whole replies are dropped, never parts of one (that would break the binary
// framing).
constexpr std::size_t maxUnsent = DebugInterface::bufferSize;

// Tells a client why it is dropped, as far as its socket takes it at once.
void sayGoodbye(net::TCPSocket& socket, const std::string& text)
{
  const std::string line = text + "\n";
  socket.send(line.data(), line.size(), MSG_NOSIGNAL, net::Socket::SINGLE_ATTEMPT);
}
}

DebugInterface::DebugInterface(const std::string& address, int firstPort, int portCount) :
  address(address), firstPort(firstPort), portCount(portCount < 1 ? 1 : portCount)
{
}

DebugInterface::~DebugInterface()
{
  clients.clear();
  if(server)
    server->close();
}

bool DebugInterface::listen()
{
  // With first port 12345 and 50 ports this tries 12345 to 12394. A socket that fails is destroyed
  // when the exception leaves the block, so server stays null and the next poll tries again.
  for(int i = 0; i < portCount; ++i)
  {
    // Port 0 asks the system for a free port (tests).
    const int candidate = firstPort == 0 ? 0 : firstPort + i;
    try
    {
      auto socket = std::make_unique<net::TCPSocket>();
      socket->setReuseAddress(true);
      socket->bind(net::Addr(candidate, address));
      socket->setNonBlocking(true);
      socket->listen(32);
      port = socket->getLocalAddress().getPort();
      server = std::move(socket);
      return true;
    }
    catch(const std::exception&)
    {
      // Taken or not allowed: the next port.
    }
    if(firstPort == 0)
      break;
  }
  logging::info("[DebugInterface] Could not initialize server.\n");
  return false;
}

void DebugInterface::poll()
{
  if(!server && !listen())
    return;
  if(buffer.empty())
    buffer.resize(bufferSize);

  accept();

  // i moves on only for a client that stays, since erasing shifts the next one into the same
  // index.
  for(std::size_t i = 0; i < clients.size();)
  {
    DebugClient& client = *clients[i];
    if(!receive(client))
    {
      logging::info("Client disconnected\n");
      clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
      // A client's buffers may have grown to several megabytes; give them back
      // to the system instead of keeping them for the next client.
      malloc_trim(0);
      continue;
    }
    runHandlers(client);
    ++i;
  }

  for(auto& client : clients)
    send(*client);
}

void DebugInterface::accept()
{
  for(;;)
  {
    net::Addr from;
    // The raw pointer is owned from here on, by refused or by the client; null ends the loop.
    net::TCPSocket* socket = server->accept(from);
    if(!socket)
      return;
    const std::string peer = from.getHost() + ":" + std::to_string(from.getPort());
    if(clients.size() >= maxClients)
    {
      std::unique_ptr<net::TCPSocket> refused(socket);
      sayGoodbye(*refused, "Too many debug clients (at most " + std::to_string(maxClients) + "), connection closed.");
      refused->close();
      logging::info("[DebugInterface] Client %s refused: too many clients.\n", peer.c_str());
      continue;
    }
    auto client = std::make_unique<DebugClient>(maxLineLength);
    client->socket.reset(socket);
    client->socket->setNonBlocking(true);
    client->peer = peer;
    client->handlers.push_back(std::make_unique<DebugModify>());
    client->handlers.push_back(std::make_unique<DebugResponse>());
    // Has to run before the first receive: DebugModify queued its command words on construction
    // and commands is still empty, so a first "get" would otherwise be answered as unknown.
    runHandlers(*client);
    clients.push_back(std::move(client));
  }
}

bool DebugInterface::receive(DebugClient& client)
{
  const int received = client.socket->receive(buffer.data(), buffer.size() - 1, 0, net::Socket::SINGLE_ATTEMPT);
  // No data yet or an interrupted call keeps the client; other errors drop it like a closed
  // connection.
  if(received < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if(received == 0)
    return false;

  client.reader.append(buffer.data(), static_cast<std::size_t>(received));
  // Handled before the lines are taken out, so unknown-command replies to this read already use
  // binary records.
  if(client.reader.takeBinarySwitch() && client.textMode)
  {
    client.textMode = false;
    logging::info("client switching to binary mode\n");
  }
  const bool overflow = client.reader.takeOverflow();

  // Commands completed ahead of an overlong one still run.
  std::string line;
  while(client.reader.nextLine(line))
  {
    const std::string command = getWord(line, 0);
    const auto handler = client.commands.find(command);
    if(handler == client.commands.end())
    {
      // Goes straight to unsent, whereas handler replies wait in their queues until send, so this
      // answer can overtake replies to earlier commands.
      DebugDataText reply("Unknown command: " + command);
      append(client, reply);
    }
    else
      handler->second->queues.input.produce(line);
  }
  std::fflush(stdout);
  if(overflow)
  {
    // A line that long is no command of ours: the peer is broken or hostile.
    logging::info("[DebugInterface] Command from %s longer than %zu bytes, client dropped.\n", client.peer.c_str(),
                  maxLineLength);
    sayGoodbye(*client.socket, "Command longer than " + std::to_string(maxLineLength) + " bytes, connection closed.");
    return false;
  }
  return true;
}

void DebugInterface::runHandlers(DebugClient& client)
{
  for(auto& handler : client.handlers)
  {
    handler->handle();
    std::string line;
    while(handler->queues.commandLines.consume(line))
      client.commands.emplace(getWord(line, 0), handler.get()); // the first handler keeps a word
    std::pair<std::string, std::string> registration;
    while(handler->queues.registrations.consume(registration))
      logging::info("registered  %s %s\n", registration.first.c_str(), registration.second.c_str());
  }
}

void DebugInterface::append(DebugClient& client, DebugData& data)
{
  if(client.textMode)
  {
    if(data.typeId != 0)
      return; // watch replies need the binary framing
    // The cast relies on type 0 being used by DebugDataText objects alone.
    const std::string& text = static_cast<DebugDataText&>(data).text;
    if(client.unsent.size() + text.size() + 1 > maxUnsent)
    {
      client.dropping = true;
      return;
    }
    client.unsent += text;
    client.unsent += '\n';
    return;
  }
  constexpr int headerSize = 5;
  // The payload is written behind room for the header, as its length is known only afterwards. A
  // 20-byte payload makes a 25-byte record: type in byte 0, length in bytes 1 to 4, payload from
  // byte 5.
  const int payload = data.writeToBufferChecked(buffer.data() + headerSize, static_cast<int>(buffer.size()) - headerSize);
  if(payload < 0 || client.unsent.size() + headerSize + static_cast<std::size_t>(payload) > maxUnsent)
  {
    client.dropping = true;
    return;
  }
  buffer[0] = static_cast<char>(data.typeId);
  const std::int32_t length = payload;
  std::memcpy(buffer.data() + 1, &length, sizeof(length));
  client.unsent.append(buffer.data(), static_cast<std::size_t>(headerSize + payload));
}

void DebugInterface::send(DebugClient& client)
{
  const bool wasDropping = client.dropping;
  client.dropping = false;
  for(auto& handler : client.handlers)
  {
    std::unique_ptr<DebugData> data;
    // Drained even when replies are dropped, so that the queues do not grow behind a slow client.
    while(handler->queues.output.consume(data))
      append(client, *data);
  }
  if(client.dropping && !wasDropping)
  {
    logging::info("[DebugInterface] Client %s does not keep up, replies dropped.\n", client.peer.c_str());
  }
  if(client.unsent.empty())
    return;
  const int sent = client.socket->send(client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL, net::Socket::SINGLE_ATTEMPT);
  // When 300 of 1000 bytes are taken, the other 700 stay in front for the next pass, so a record
  // cut by a short send is continued intact. A failed attempt removes nothing.
  if(sent > 0)
    client.unsent.erase(0, static_cast<std::size_t>(sent));
}
