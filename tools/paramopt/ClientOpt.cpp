/*
 * Runs a parameter search against a remote optimiser over one TCP socket. init connects and
 * exchanges the greeting; after that nextCandidate hands out a vector, setFitness returns its
 * cost, and the three best-record getters ask the server for its current best. waitFor is the
 * reading side of all of them and files each message by type, whichever was asked for. The socket,
 * best value and generation are shared by the whole process, whereas the candidate and best
 * parameters belong to the object. After a failure the calls return what was stored last.
 */
#include "tools/paramopt/ClientOpt.h"

#include "framework/Config.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr std::int32_t candidateMessage = 1;
constexpr std::int32_t bestMessage = 2;
constexpr std::int32_t sendStartReply = 1;
constexpr std::int32_t rejected = -1;
constexpr int typeSize = 4;
constexpr int bestRecordSize = 16; // double bestValue, int32 generation, 4 bytes padding
constexpr int firstRetryMs = 10;
constexpr int longestRetryMs = 1000;
constexpr int reminderSeconds = 30;

// One connection and one best record per process.
struct Server
{
  int socket = -1;
  double bestValue = 0.0;
  std::int32_t generation = 0;
};
Server server;

bool connected() { return server.socket >= 0; }

// A broken connection or protocol ends the optimisation: the connection is
// closed, so every later call finds no server, and the run stops with status 1.
void fail(const char* text)
{
  logging::info("%s\n", text);
  if(connected())
    ::close(server.socket);
  server.socket = -1;
  stopWithStatus(1);
}

// Interruptions are retried; every other socket error ends the connection.
bool peerGone(int error) { return error != EINTR && error != EAGAIN && error != EWOULDBLOCK; }

// send may take only part of the data, so the loop goes on from the first unsent byte. fail clears
// the socket, which is what ends the loop after an error.
void sendAll(const void* data, std::size_t size)
{
  const char* bytes = static_cast<const char*>(data);
  std::size_t sent = 0;
  while(sent < size && connected())
  {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the process.
    const ssize_t n = ::send(server.socket, bytes + sent, size - sent, MSG_NOSIGNAL);
    if(n > 0)
      sent += std::size_t(n);
    else if(n == 0 || peerGone(errno))
      fail("\n[CLOPT]Server disconnected!");
  }
}

void sendFrame(const void* payload, std::int32_t size)
{
  if(size <= 0)
  {
    fail("\n[CLOPT]Server disconnected!");
    return;
  }
  sendAll(&size, sizeof(size));
  sendAll(payload, std::size_t(size));
}

// Reads one frame of exactly `expected` bytes into target. False when the
// read failed before any byte of the length arrived (the caller reads again
// while connected()) or when the connection failed.
bool receiveFrame(void* target, std::int32_t expected)
{
  std::int32_t length = 0;
  char* lengthBytes = reinterpret_cast<char*>(&length);
  std::size_t got = 0;
  // Once part of the length has arrived the loop keeps reading, because giving up would lose those
  // bytes and the next read would start in the middle of a frame.
  while(got < sizeof(length))
  {
    if(!connected())
      return false;
    const ssize_t n = ::recv(server.socket, lengthBytes + got, sizeof(length) - got, 0);
    if(n > 0)
      got += std::size_t(n);
    else if(n == 0 || peerGone(errno))
      fail("\n[CLOPT] Server disconnected!");
    else if(got == 0)
      return false;
  }
  // A wrong length means that both ends disagree about what comes next, so the stream cannot be
  // followed any further.
  if(length != expected)
  {
    char text[80];
    std::snprintf(text, sizeof(text), "[CLOPT] MISMATCHING SIZE!!! expected %d, received %d", int(expected),
                  int(length));
    fail(text);
    return false;
  }
  char* bytes = static_cast<char*>(target);
  got = 0;
  while(got < std::size_t(expected))
  {
    if(!connected())
      return false;
    const ssize_t n = ::recv(server.socket, bytes + got, std::size_t(expected) - got, 0);
    if(n > 0)
      got += std::size_t(n);
    else if(n == 0 || peerGone(errno))
      fail("\n[CLOPT]Server disconnected!");
  }
  if(expected <= 0)
  {
    fail("\n[CLOPT]Server disconnected!");
    return false;
  }
  return connected();
}

// False when the connection failed.
bool receiveInt(std::int32_t& value)
{
  while(connected())
    if(receiveFrame(&value, sizeof(value)))
      return true;
  return false;
}

// Zeroes the rest of the field, so "CMAES" in 32 bytes is followed by 27 zeros. A null text gives
// an all-zero field.
void copyPadded(char* field, std::size_t size, const char* text)
{
  std::memset(field, 0, size);
  // A text of the field's length or longer fills it without terminator.
  if(text)
    std::memcpy(field, text, std::min(std::strlen(text), size));
}

bool readAddress(sockaddr_in& address)
{
  Config config("clopt");
  const int port = config.getInt("port", ClientOpt::defaultPort);
  const std::string ip = config.getString("ip", "127.0.0.1");
  std::memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  // Checked before the cast to 16 bits, which would turn 65536 into 0.
  if(port <= 0 || port > 65535)
  {
    logging::info("[CLOPT] config/clopt.cfg: port %d is not a TCP port\n", port);
    return false;
  }
  address.sin_port = htons(std::uint16_t(port));
  if(inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1)
  {
    logging::info("[CLOPT] config/clopt.cfg: ip \"%s\" is not a dotted IPv4 address\n", ip.c_str());
    return false;
  }
  return true;
}

// Retries until connected or the stop flag is set: the first failure and then
// one every reminderSeconds are reported; the pause grows from 10 ms to 1 s.
bool connectWithRetry(const sockaddr_in& address)
{
  char peer[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address.sin_addr, peer, sizeof(peer));
  int pauseMs = firstRetryMs;
  // Set one reminder interval back so that the very first failure is already due for a report.
  auto lastReport = std::chrono::steady_clock::now() - std::chrono::seconds(reminderSeconds);
  while(!stopRequested)
  {
    server.socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if(server.socket >= 0 &&
       ::connect(server.socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
      return true;
    // Saved before close, which may overwrite errno.
    const int error = errno;
    if(server.socket >= 0)
      ::close(server.socket);
    server.socket = -1;
    const auto now = std::chrono::steady_clock::now();
    if(now - lastReport >= std::chrono::seconds(reminderSeconds))
    {
      logging::info("[CLOPT] cannot connect to optimiser server %s:%d (%s), retrying\n", peer,
                    int(ntohs(address.sin_port)), std::strerror(error));
      lastReport = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    // Pauses run 10, 20, 40 and so on to 640 ms, then stay at 1000.
    pauseMs = std::min(2 * pauseMs, longestRetryMs);
  }
  return false;
}
} // namespace

bool ClientOpt::init(const char* algorithm, int newDim, const double* stepSizes, const char* clientName,
                     const double* start)
{
  dim = std::max(newDim, 0);
  // Buffers exist before any message, so a best message ahead of the first
  // candidate has somewhere to go.
  candidate.assign(std::max(dim, 1), 0.0);
  bestParameters.assign(std::max(dim, 1), 0.0);
  candidatePending = false;
  // An earlier connection is dropped even when this init then fails on its dimension or address.
  if(server.socket >= 0)
    ::close(server.socket);
  server.socket = -1;

  sockaddr_in address;
  if(dim <= 0)
  {
    logging::info("[CLOPT] dimension %d: nothing to optimise\n", newDim);
    return false;
  }
  if(!readAddress(address) || !connectWithRetry(address))
    return false;

  // One frame of 4 + 32 + 128 = 164 bytes: dimension, algorithm, client name.
  char hello[sizeof(std::int32_t) + algorithmNameSize + clientNameSize];
  const std::int32_t dimension = dim;
  std::memcpy(hello, &dimension, sizeof(dimension));
  copyPadded(hello + sizeof(dimension), algorithmNameSize, algorithm);
  copyPadded(hello + sizeof(dimension) + algorithmNameSize, clientNameSize, clientName);
  sendFrame(hello, sizeof(hello));

  std::int32_t reply = 0;
  if(!receiveInt(reply))
    return false;
  helloReply = reply;
  if(helloReply == sendStartReply)
  {
    const std::vector<double> zeros(dim, 0.0);
    sendFrame(stepSizes ? stepSizes : zeros.data(), std::int32_t(sizeof(double) * dim));
    sendFrame(start ? start : zeros.data(), std::int32_t(sizeof(double) * dim));
  }
  // The status follows in either case, whether or not the vectors were requested.
  std::int32_t status = 0;
  if(!receiveInt(status))
    return false;
  if(status == rejected)
  {
    fail("[CLOPT] Connection rejected by server!");
    return false;
  }
  return true;
}

bool ClientOpt::waitFor(int type)
{
  if(!connected())
  {
    logging::info("[CLOPT] not connected to an optimiser server\n");
    return false;
  }
  // Messages of the other type are stored on the way. A candidate that arrives while a best record
  // is awaited sets candidatePending, so nextCandidate returns it without waiting for one the
  // server has already sent.
  while(connected())
  {
    std::int32_t received = 0;
    if(!receiveFrame(&received, typeSize))
      continue;
    if(received == candidateMessage)
    {
      if(!receiveFrame(candidate.data(), std::int32_t(sizeof(double) * dim)))
        return false;
      candidatePending = true;
    }
    else if(received == bestMessage)
    {
      char record[bestRecordSize];
      if(!receiveFrame(bestParameters.data(), std::int32_t(sizeof(double) * dim)) ||
         !receiveFrame(record, bestRecordSize))
        return false;
      // The record is unpacked by offset: the value in bytes 0 to 7, the generation in 8 to 11,
      // the rest ignored.
      std::memcpy(&server.bestValue, record, sizeof(double));
      std::memcpy(&server.generation, record + sizeof(double), sizeof(std::int32_t));
    }
    if(received == type)
      return true;
  }
  return false;
}

const double* ClientOpt::nextCandidate()
{
  if(!candidatePending)
    waitFor(candidateMessage);
  // Cleared so that the next call waits for a new candidate. When the wait ended before a new one
  // came in, the buffer still holds the previous one, or zeros before the first.
  candidatePending = false;
  return candidate.data();
}

void ClientOpt::setFitness(double cost)
{
  if(server.socket < 0)
    return;
  const std::int32_t type = candidateMessage;
  // The server maximises, so a cost of 2.5 goes out as -2.5.
  const double value = -cost;
  sendFrame(&type, sizeof(type));
  sendFrame(&value, sizeof(value));
}

// Blocks for a full round trip on each call, as do the two getters below; reading all three costs
// three requests. Without a connection the stored value is returned.
double ClientOpt::getBestFitness()
{
  const std::int32_t type = bestMessage;
  if(server.socket >= 0)
  {
    sendFrame(&type, sizeof(type));
    waitFor(bestMessage);
  }
  return server.bestValue;
}

const double* ClientOpt::getBestParameters()
{
  const std::int32_t type = bestMessage;
  if(server.socket >= 0)
  {
    sendFrame(&type, sizeof(type));
    waitFor(bestMessage);
  }
  return bestParameters.data();
}

int ClientOpt::getGeneration()
{
  const std::int32_t type = bestMessage;
  if(server.socket >= 0)
  {
    sendFrame(&type, sizeof(type));
    waitFor(bestMessage);
  }
  return server.generation;
}
