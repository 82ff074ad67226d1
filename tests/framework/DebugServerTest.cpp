/*
 * Drives a DebugInterface over real loopback TCP from a single thread, so the server makes
 * progress only while a test polls it through cycle, receive or receiveAll. Commands leave through
 * send, and the replies are compared byte for byte. Values and requests are reached through
 * debugModify and getDebugRequest, which the tests call themselves in the role of the agent code.
 * Many replies therefore need a fixed order: register the key, send the command, poll so that it
 * is read, access the key, and poll again to collect the answer.
 */
#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/TCPSocket.h"
#include "framework/DebugInterface.h"
#include "framework/DebugRegistry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace
{
// A developer tool's side of the debug protocol, polling the interface in the
// same thread as the agent would once per cycle.
class DebugServerTest : public ::testing::Test
{
protected:
  // The first poll opens the listening socket. Port 0 lets the system choose a free port, so the
  // number to connect to is known only afterwards.
  void SetUp() override
  {
    server.poll();
    ASSERT_NE(0, server.getPort());
    client = connect();
  }

  // Returns once the server has counted the new client, which takes polling because accepting
  // happens in this same thread. It cannot be used when the server is full, since the count would
  // not rise and the expectation would fail.
  std::unique_ptr<net::TCPSocket> connect()
  {
    auto socket = std::make_unique<net::TCPSocket>(net::Addr(0, 0u), net::Addr(server.getPort(), "127.0.0.1"));
    // Small commands one after another must not wait for the server's
    // delayed acknowledgement.
    const int on = 1;
    setsockopt(socket->getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const std::size_t before = server.getClientCount();
    for(int i = 0; i < 200 && server.getClientCount() == before; ++i)
      cycle();
    EXPECT_EQ(before + 1, server.getClientCount());
    return socket;
  }

  void cycle()
  {
    server.poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // MSG_NOSIGNAL makes a write to a closed connection fail with an error instead of ending the
  // test process with SIGPIPE. A failed ASSERT leaves only this helper, so the calling test goes
  // on.
  void send(const std::string& bytes, net::TCPSocket* socket = nullptr)
  {
    socket = socket ? socket : client.get();
    ASSERT_EQ(static_cast<int>(bytes.size()), socket->send(bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }

  // Polls until `count` bytes have arrived (or a time limit passes).
  std::string receive(std::size_t count, net::TCPSocket* socket = nullptr)
  {
    socket = socket ? socket : client.get();
    std::string bytes;
    for(int i = 0; i < 2000 && bytes.size() < count; ++i)
    {
      cycle();
      char chunk[4096];
      while(socket->canRead(false))
      {
        // The read is capped at what is still missing, so bytes beyond `count` stay in the socket
        // for the next call. When the peer has closed the connection the result is 0 and the text
        // so far is returned at once, which lets a test ask for 200 bytes to read a shorter
        // farewell up to the close.
        const int n = socket->receive(chunk, std::min(sizeof(chunk), count - bytes.size()), 0, net::Socket::SINGLE_ATTEMPT);
        if(n <= 0)
          return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return bytes;
  }

  // Polls a few cycles and returns whatever arrived.
  std::string receiveAll(int cycles = 20)
  {
    // With no expected size to stop at, this runs for all its cycles unless the connection ends.
    // That makes it the way to check that nothing is sent, and also the way to let the server read
    // a command before the test goes on.
    std::string bytes;
    for(int i = 0; i < cycles; ++i)
    {
      cycle();
      char chunk[4096];
      while(client->canRead(false))
      {
        const int n = client->receive(chunk, sizeof(chunk), 0, net::Socket::SINGLE_ATTEMPT);
        if(n <= 0)
          return bytes;
        bytes.append(chunk, static_cast<std::size_t>(n));
      }
    }
    return bytes;
  }

  // Declared before the client so that it is destroyed after it.
  DebugInterface server{"127.0.0.1", 0};
  std::unique_ptr<net::TCPSocket> client;
};

// The counter lives as long as the process, so a key or request registered in one test cannot be
// met again in another, whatever the order they run in.
std::string uniqueName(const char* base)
{
  static int counter = 0;
  return std::string(base) + std::to_string(++counter);
}
}

TEST_F(DebugServerTest, UnregisteredNameIsAnsweredUndefined)
{
  send("dr foo\n");
  EXPECT_EQ("foo undefined.\n", receive(15));
  send("get representation:NoSuchThing\n");
  EXPECT_EQ("representation:NoSuchThing undefined.\n", receive(38));
}

TEST_F(DebugServerTest, UnknownCommandIsAnsweredToTheClientNotTheConsole)
{
  testing::internal::CaptureStdout();
  send("bogus\n\x01\x02garbage here\n");
  // The two replies are 23 and 27 bytes long. Only the first word of an unknown command is quoted
  // back, so "here" is missing from the second.
  const std::string replies = receive(50);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Unknown command: bogus\nUnknown command: \x01\x02garbage\n", replies);
  EXPECT_EQ("", console);
}

TEST_F(DebugServerTest, ANinthClientIsToldAndClosed)
{
  std::vector<std::unique_ptr<net::TCPSocket>> others;
  while(server.getClientCount() < DebugInterface::maxClients)
    others.push_back(connect());
  // Made by hand rather than through connect, which expects the client count to rise.
  auto ninth = std::make_unique<net::TCPSocket>(net::Addr(0, 0u), net::Addr(server.getPort(), "127.0.0.1"));
  testing::internal::CaptureStdout();
  const std::string goodbye = receive(200, ninth.get());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("Too many debug clients (at most 8), connection closed.\n", goodbye);
  EXPECT_EQ(DebugInterface::maxClients, server.getClientCount());
  // The clients already there are served as before.
  send("dr foo\n");
  EXPECT_EQ("foo undefined.\n", receive(15));

  // Once one leaves, a new client is taken.
  others.pop_back();
  // The server learns of the closed socket only while it is polled, so the place becomes free some
  // cycles after the pop.
  testing::internal::CaptureStdout();
  for(int i = 0; i < 200 && server.getClientCount() == DebugInterface::maxClients; ++i)
    cycle();
  testing::internal::GetCapturedStdout();
  others.push_back(connect());
}

TEST_F(DebugServerTest, AnOverlongCommandDropsItsClient)
{
  // Sent in pieces as a client would: the limit holds however the bytes come.
  const std::string piece(16 * 1024, 'x');
  testing::internal::CaptureStdout();
  // The loop still sends a piece when exactly the limit has been sent: with 65536 bytes allowed
  // that makes five pieces, 81920 bytes, and no line end among them.
  for(std::size_t sent = 0; sent <= DebugInterface::maxLineLength; sent += piece.size())
    send(piece);
  const std::string replies = receive(200);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Command longer than 65536 bytes, connection closed.\n", replies);
  EXPECT_EQ(0u, server.getClientCount());
  EXPECT_NE(std::string::npos, console.find("longer than 65536 bytes, client dropped.")) << console;

  // A line just within the limit is a command like any other.
  client = connect();
  // The line has exactly maxLineLength bytes, three for "dr " and the rest for the name, so the
  // line end does not count towards the limit.
  send("dr " + std::string(DebugInterface::maxLineLength - 3, 'y') + "\n");
  // The reply is the name plus the 12 bytes of " undefined." and its line end. Asking for more
  // than that would reveal surplus bytes, at the price of running all 2000 cycles, as the
  // connection stays open.
  EXPECT_EQ(DebugInterface::maxLineLength - 3 + 12, receive(DebugInterface::maxLineLength + 100).size());
  EXPECT_EQ(1u, server.getClientCount());
}

TEST_F(DebugServerTest, TwoCommandsInOneWriteAndOneSplitOverTwoWritesBothAct)
{
  send("dr a\ndr b\n");
  EXPECT_EQ("a undefined.\nb undefined.\n", receive(26));
  send("dr c");
  EXPECT_EQ("", receiveAll(5));
  send("de\n");
  EXPECT_EQ("cde undefined.\n", receive(15));
}

TEST_F(DebugServerTest, GetRepliesOnceAfterTheNextAccess)
{
  const std::string key = uniqueName("module:Test:value");
  int value = 7;
  // The server can only answer for keys it knows, and a key becomes known by its first access.
  // Without this call the get would be answered with "undefined".
  debugModify(key.c_str(), value); // registers the key
  send("get " + key + "\n");
  EXPECT_EQ("", receiveAll(5)); // nobody accessed it yet
  debugModify(key.c_str(), value);
  const std::string expected = "set " + key + " 7 \n";
  EXPECT_EQ(expected, receive(expected.size()));
  // A get is used up by one reply, so this access sends nothing and the watch count is back at 0.
  debugModify(key.c_str(), value);
  EXPECT_EQ("", receiveAll(5));
  EXPECT_EQ(0, findDebugModify(key)->watchCount.load());
}

TEST_F(DebugServerTest, SetTakesTheRestOfTheLineAndUnsetEndsIt)
{
  const std::string key = uniqueName("module:Test:words");
  int value = 0;
  debugModify(key.c_str(), value);
  DebugModifyEntry* entry = findDebugModify(key);
  ASSERT_NE(nullptr, entry);

  send("set " + key + " 1 2 3\n");
  receiveAll(5);
  {
    // setValue is a string shared with the code that accesses the key, so it is read under the
    // lock; setMode is atomic and needs none.
    DebugLock lock;
    EXPECT_EQ("1 2 3", entry->setValue);
  }
  // Mode 2 is a permanent set. The text is stored as it came and is parsed only at the next
  // debugModify, where the type of the value is known, so a bad value is refused there and not
  // when the command arrives.
  EXPECT_EQ(2, entry->setMode.load());
  // Three words are no int: refused, the value stays, the client is told.
  debugModify(key.c_str(), value);
  EXPECT_EQ(0, value);
  EXPECT_EQ(0, entry->setMode.load());
  EXPECT_EQ("set " + key + " refused: unexpected text after the value\n", receiveAll(5));

  // Extra blanks before and after the value are accepted, unlike the further words above.
  send("set " + key + "  1 \n");
  receiveAll(5);
  debugModify(key.c_str(), value);
  EXPECT_EQ(1, value);
  EXPECT_EQ("", receiveAll(5));
  value = 5;
  debugModify(key.c_str(), value);
  EXPECT_EQ(1, value); // a permanent set applies at every access

  send("unset " + key + "\n");
  receiveAll(5);
  EXPECT_EQ(0, entry->setMode.load());
  value = 5;
  debugModify(key.c_str(), value);
  EXPECT_EQ(5, value);

  send("setOnce " + key + " 9\n");
  receiveAll(5);
  // setOnce changes one access only: this one yields 9, and the next leaves the 4 alone.
  debugModify(key.c_str(), value);
  EXPECT_EQ(9, value);
  value = 4;
  debugModify(key.c_str(), value);
  EXPECT_EQ(4, value);
}

TEST_F(DebugServerTest, ZeroByteSwitchesToBinaryRecordsAndWatchStreams)
{
  const std::string key = uniqueName("module:Test:watched");
  int value = 3;
  debugModify(key.c_str(), value);
  send("watch " + key + "\n");
  debugModify(key.c_str(), value);
  EXPECT_EQ("", receiveAll(5)); // watch replies are binary only

  testing::internal::CaptureStdout();
  send(std::string("\0", 1));
  receiveAll(3);
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("client switching to binary mode"));

  const std::string text = "42 ";
  // A record is a type byte, a four-byte payload length and the payload, which holds a four-byte
  // label length, the label, four more bytes and the text. For a key of 20 characters the payload
  // is 4 + 20 + 4 + 3 = 31 bytes, the record 36, and the text begins at 9 + 20 + 4 = 33.
  const std::size_t payload = 4 + key.size() + 4 + text.size();
  for(int round = 0; round < 2; ++round)
  {
    value = 42;
    debugModify(key.c_str(), value);
    // The first record already holds 42: the access with value 3 in text mode was dropped, not
    // kept for later. The second round shows that a watch goes on where a get would have ended.
    const std::string record = receive(5 + payload);
    ASSERT_EQ(5 + payload, record.size());
    EXPECT_EQ(1, record[0]);
    std::int32_t length;
    // Copied bytewise because the number sits at an odd offset in the record, where reading it
    // through an int pointer would be undefined.
    std::memcpy(&length, record.data() + 1, 4);
    EXPECT_EQ(static_cast<std::int32_t>(payload), length);
    std::int32_t labelLength;
    std::memcpy(&labelLength, record.data() + 5, 4);
    EXPECT_EQ(key, record.substr(9, static_cast<std::size_t>(labelLength)));
    EXPECT_EQ(text, record.substr(9 + key.size() + 4));
  }

  // A text reply in binary mode is a type 0 record.
  send("dr nothing\n");
  // 5 header bytes, 4 for the label length of the payload's start and 18 characters of text, which
  // comes without the line end it has in text mode.
  const std::string record = receive(5 + 4 + 18);
  ASSERT_EQ(27u, record.size());
  EXPECT_EQ(0, record[0]);
  EXPECT_EQ("nothing undefined.", record.substr(9));

  send("watch " + key + " off\n");
  receiveAll(3);
  debugModify(key.c_str(), value);
  EXPECT_EQ("", receiveAll(5));
}

TEST_F(DebugServerTest, DebugRequestOnOnceAndOffWithItsText)
{
  const std::string name = uniqueName("module:Test:request");
  // While a request is off the call returns null, so the calling code can skip building its text.
  EXPECT_EQ(nullptr, getDebugRequest(name.c_str())); // registers it, off
  send("dr " + name + "\n");
  receiveAll(3);
  for(int i = 0; i < 2; ++i)
  {
    DebugRequest* request = getDebugRequest(name.c_str());
    ASSERT_NE(nullptr, request);
    request->addText("hello");
    const std::string expected = name + "> hello\n";
    EXPECT_EQ(expected, receive(expected.size()));
  }
  send("dr " + name + " off\n");
  receiveAll(3);
  EXPECT_EQ(nullptr, getDebugRequest(name.c_str()));

  send("dr " + name + " once\n");
  receiveAll(3);
  ASSERT_NE(nullptr, findDebugRequest(name));
  // Mode 1 stands for once. Looking the request up with findDebugRequest does not use it up, as
  // the getDebugRequest that follows still succeeds.
  EXPECT_EQ(1, findDebugRequest(name)->mode.load());
  ASSERT_NE(nullptr, getDebugRequest(name.c_str()));
  receiveAll(3);
  EXPECT_EQ(nullptr, getDebugRequest(name.c_str()));
}

TEST_F(DebugServerTest, DisconnectedClientLeavesNoWatchBehind)
{
  const std::string key = uniqueName("module:Test:abandoned");
  int value = 1;
  debugModify(key.c_str(), value);
  send("watch " + key + "\n");
  receiveAll(3);
  EXPECT_EQ(1, findDebugModify(key)->watchCount.load());

  testing::internal::CaptureStdout();
  client.reset();
  for(int i = 0; i < 200 && server.getClientCount() > 0; ++i)
    cycle();
  EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Client disconnected"));
  EXPECT_EQ(0u, server.getClientCount());
  // The count belongs to the key and not to the connection, so the server has to take back the
  // watches of a client that vanishes. Otherwise the key would still count as watched with nobody
  // there to receive it.
  EXPECT_EQ(0, findDebugModify(key)->watchCount.load());
}

TEST_F(DebugServerTest, ClientsAreServedIndependently)
{
  auto second = connect();
  // The unfinished "dr x" must stay with its own connection. In a shared buffer it would run
  // together with the "dr y" of the other client.
  send("dr x", second.get()); // incomplete on the second connection
  send("dr y\n");
  EXPECT_EQ("y undefined.\n", receive(13));
  send("\n", second.get());
  EXPECT_EQ("x undefined.\n", receive(13, second.get()));
}

TEST(DebugServerListen, TakenPortMovesToTheNextAndAnAllTakenRangeIsReported)
{
  // Hold a port, then ask the server to start there.
  net::TCPSocket holder;
  holder.bind(net::Addr(0, "127.0.0.1"));
  holder.listen(1);
  const int taken = holder.getLocalAddress().getPort();

  // The last argument is the number of ports to try from the given one on. With 50 the server
  // moves past the held port, while with 1 below it has nowhere to go.
  DebugInterface next("127.0.0.1", taken, 50);
  next.poll();
  EXPECT_NE(taken, next.getPort());
  EXPECT_NE(0, next.getPort());

  DebugInterface none("127.0.0.1", taken, 1);
  testing::internal::CaptureStdout();
  none.poll();
  // A failed start is tried again at the next poll, hence the message appears twice, and the port
  // stays 0.
  none.poll();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(0, none.getPort());
  EXPECT_EQ("[DebugInterface] Could not initialize server.\n[DebugInterface] Could not initialize server.\n", console);
}

TEST(DebugServerListen, ListensOnTheConfiguredAddressOnly)
{
  DebugInterface server("127.0.0.1", 0);
  server.poll();
  ASSERT_NE(0, server.getPort());
  // Any other local address of the machine must not reach it; 127.0.0.2 is
  // loopback too, but a different address than the one bound.
  EXPECT_THROW(net::TCPSocket(net::Addr(0, 0u), net::Addr(server.getPort(), "127.0.0.2")), net::ConnectErr);
}
