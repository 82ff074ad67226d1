#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "framework/Log.h"
#include "framework/Module.h"
#include "framework/NetworkConnection.h"
#include "framework/StopFlag.h"
#include "framework/modules/NetworkModule.h"
#include "support/LoopbackPorts.h"
#include "support/ModuleHarness.h"
#include "support/NetworkPeer.h"
#include "support/OutputCapture.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

REPRESENTATION(NetworkTestData,
  (int, count, 0),
  (std::string, text, ""),
  (std::vector<float>, values))
END_REPRESENTATION

MODULE(NetworkTestProvider)
  PROVIDES(NetworkTestData)
END_MODULE
class NetworkTestProvider : public NetworkTestProviderBase
{
public:
  void update(NetworkTestData& data) override
  {
    ++data.count;
    data.text = "cycle " + std::to_string(data.count);
    data.values.assign(3, static_cast<float>(data.count));
  }
};
MAKE_MODULE(NetworkTestProvider)

MODULE(NetworkTestConsumer)
  REQUIRES(NetworkTestData)
END_MODULE
class NetworkTestConsumer : public NetworkTestConsumerBase
{
public:
  void execute() override { seen.push_back(getNetworkTestData()->count); }
  std::vector<int> seen;
};
MAKE_MODULE(NetworkTestConsumer)

namespace
{
using namespace std::chrono_literals;

using testsupport::imageOf;
using testsupport::networkMessage;

// A peer of the protocol played by the test: a plain blocking socket.
class Peer
{
public:
  explicit Peer(int port) : owned(std::make_unique<net::TCPSocket>(net::Addr(0, 0u), net::Addr(port, "127.0.0.1"))), socket(*owned)
  {
    const int on = 1;
    setsockopt(socket.getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  }
  explicit Peer(std::unique_ptr<net::TCPSocket> accepted) : owned(std::move(accepted)), socket(*owned) {}

  void send(const std::string& bytes) { ASSERT_EQ(static_cast<int>(bytes.size()), socket.send(bytes.data(), bytes.size(), MSG_NOSIGNAL)); }

  // One whole message, or empty after `limit` or when the connection ends.
  std::string receiveMessage(std::chrono::milliseconds limit = 20000ms)
  {
    return testsupport::receiveNetworkMessage(socket, static_cast<int>(limit.count()));
  }

  bool closedByOtherSide(std::chrono::milliseconds limit = 20000ms)
  {
    const auto end = std::chrono::steady_clock::now() + limit;
    while(std::chrono::steady_clock::now() < end)
      if(socket.canRead(20000))
      {
        char c;
        return socket.receive(&c, 1, 0, net::Socket::SINGLE_ATTEMPT) == 0;
      }
    return false;
  }

  std::unique_ptr<net::TCPSocket> owned;
  net::TCPSocket& socket;
};

// A listening socket standing in for a remote program's server.
class FakeRemote
{
public:
  FakeRemote()
  {
    server.setReuseAddress(true);
    server.bind(net::Addr(0, "127.0.0.1"));
    server.listen(4);
    port = server.getLocalAddress().getPort();
  }

  std::unique_ptr<net::TCPSocket> accept(std::chrono::milliseconds limit = 20000ms)
  {
    const auto end = std::chrono::steady_clock::now() + limit;
    while(std::chrono::steady_clock::now() < end)
      if(server.canRead(20000))
      {
        net::Addr from;
        return std::unique_ptr<net::TCPSocket>(server.accept(from));
      }
    return nullptr;
  }

  net::TCPSocket server;
  int port = 0;
};

std::string nameOf(const std::string& m)
{
  std::int32_t length;
  std::memcpy(&length, m.data() + 5, 4);
  return m.substr(9, static_cast<std::size_t>(length));
}

std::string imagePart(const std::string& m)
{
  std::int32_t length;
  std::memcpy(&length, m.data() + 5, 4);
  return m.substr(13 + static_cast<std::size_t>(length));
}
}

// Serving side: a connection whose process provides NetworkTestData, driven
// like the hub would drive it, and peers played by the test.
class NetworkServeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(harness.init());
    process = harness.process("server");
    NetworkConnection::Settings settings;
    settings.localPort = 0;
    ASSERT_TRUE(connection.setUp(settings));
    connection.addProcess(process);
  }

  // One cycle of the serving process followed by a hub pass.
  void cycle()
  {
    harness.runCycles(1, "server");
    connection.markReady(process);
    connection.hubPass();
  }

  // Cycles until the peer has a message or the limit passes.
  std::string cycleUntilMessage(Peer& peer, int cycles = 200)
  {
    for(int i = 0; i < cycles; ++i)
    {
      cycle();
      if(peer.socket.canRead(1000))
        return peer.receiveMessage();
    }
    return "";
  }

  testsupport::ModuleHarness harness{"[server]\nNetworkTestProvider NetworkTestData\n"};
  NetworkConnection connection;
  Process* process = nullptr;
};

TEST_F(NetworkServeTest, RequestSubscribesAndDataFollowsEveryCycle)
{
  Peer peer(connection.getLocalPort());
  cycle(); // accepted; the process is served once before requests can subscribe
  peer.send(networkMessage(1, "NetworkTestData"));
  peer.send(networkMessage(1, "NetworkTestData")); // a second request adds no second subscription
  std::string first = cycleUntilMessage(peer);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ("NetworkTestData", nameOf(first));
  EXPECT_EQ(0, first[4]);
  NetworkTestData copy;
  const std::string image = imagePart(first);
  ASSERT_EQ(static_cast<int>(image.size()), copy.readFromBufferChecked(image.data(), static_cast<int>(image.size())));
  EXPECT_EQ(copy.text, "cycle " + std::to_string(copy.count));

  cycle();
  const std::string second = peer.receiveMessage(10000ms);
  ASSERT_FALSE(second.empty());
  NetworkTestData next;
  const std::string nextImage = imagePart(second);
  next.readFromBufferChecked(nextImage.data(), static_cast<int>(nextImage.size()));
  EXPECT_EQ(copy.count + 1, next.count);
  EXPECT_FALSE(peer.socket.canRead(50000)) << "one message per cycle";
}

// A provider that waits for input (the server connection) holds its
// representation for nearly its whole cycle. The copy is made when the
// process completes its cycle, so the hub sends it even though it finds the
// representation locked at every one of its passes.
TEST_F(NetworkServeTest, RepresentationOfAWaitingProviderIsSentAllTheSame)
{
  Peer peer(connection.getLocalPort());
  NetworkTestData& data = *harness.get<NetworkTestData>("server");
  const auto waitingCycle = [&] {
    harness.runCycles(1, "server");
    connection.markReady(process);
    // The next cycle's update has begun and waits.
    std::lock_guard<std::mutex> updating(data.mutex);
    connection.hubPass();
  };
  waitingCycle();
  peer.send(networkMessage(1, "NetworkTestData"));
  std::string received;
  for(int i = 0; i < 200 && received.empty(); ++i)
  {
    waitingCycle();
    if(peer.socket.canRead(1000))
      received = peer.receiveMessage();
  }
  ASSERT_FALSE(received.empty());
  EXPECT_EQ("NetworkTestData", nameOf(received));
}

TEST_F(NetworkServeTest, RequestsForUnknownOrTransferredRepresentationsAreIgnored)
{
  Peer peer(connection.getLocalPort());
  cycle();
  peer.send(networkMessage(1, "NoSuchThing"));
  EXPECT_EQ("", cycleUntilMessage(peer, 20));
  // A copy from another process is not this program's to serve.
  harness.get<NetworkTestData>("server")->transferred = true;
  peer.send(networkMessage(1, "NetworkTestData"));
  EXPECT_EQ("", cycleUntilMessage(peer, 20));
  EXPECT_EQ(1u, connection.getClientCount());
}

TEST_F(NetworkServeTest, LyingPeerIsDroppedAndAStalledPeerDelaysNobody)
{
  Peer stalled(connection.getLocalPort());
  Peer liar(connection.getLocalPort());
  Peer good(connection.getLocalPort());
  cycle();
  ASSERT_EQ(3u, connection.getClientCount());

  // Half a request, and nothing more for now.
  const std::string request = networkMessage(1, "NetworkTestData");
  stalled.send(request.substr(0, 7));
  // A name length beyond the message.
  std::string lie = request;
  const std::int32_t length = 1000;
  std::memcpy(&lie[5], &length, 4);
  std::string output = testsupport::ModuleHarness::captureOutput([&] {
    liar.send(lie);
    good.send(request);
    EXPECT_FALSE(cycleUntilMessage(good).empty());
  });
  EXPECT_NE(std::string::npos, output.find("NetworkModule: dropping 127.0.0.1:")) << output;
  EXPECT_NE(std::string::npos, output.find("Client removed.")) << output;
  EXPECT_TRUE(liar.closedByOtherSide());
  EXPECT_EQ(2u, connection.getClientCount());

  // The stalled peer finishes its request and is served as well.
  stalled.send(request.substr(7));
  EXPECT_FALSE(cycleUntilMessage(stalled).empty());
}

TEST_F(NetworkServeTest, TwoConnectionsEndToEnd)
{
  // A second program's side: it asks for the representation and waits for it.
  NetworkConnection client;
  NetworkConnection::Settings settings;
  settings.localPort = 0;
  settings.remotePort = connection.getLocalPort();
  ASSERT_TRUE(client.setUp(settings));

  std::atomic<bool> done{false};
  std::thread server([&] {
    while(!done)
    {
      cycle();
      std::this_thread::sleep_for(2ms);
    }
  });
  NetworkTestData received;
  Log log("network_test");
  bool ok = false;
  const std::string output =
    testsupport::ModuleHarness::captureOutput([&] { ok = client.fetch(received, log, true); });
  const int firstCount = received.count;
  bool second = client.fetch(received, log, true);
  done = true;
  server.join();
  EXPECT_TRUE(ok);
  EXPECT_TRUE(second);
  EXPECT_NE(std::string::npos, output.find("NetworkModule: Sending request for NetworkTestData\n")) << output;
  EXPECT_GT(firstCount, 0);
  EXPECT_GT(received.count, firstCount);
  EXPECT_EQ("cycle " + std::to_string(received.count), received.text);
  EXPECT_EQ(std::vector<float>(3, static_cast<float>(received.count)), received.values);
  client.shutdown();
}

// Receiving side through the module: the hub process waits for the data the
// (fake) remote program sends.
TEST(NetworkModuleTest, ReceivesFromTheRemoteProgramAndSurvivesALyingOne)
{
  FakeRemote remote;
  testsupport::ModuleHarness harness("[debug]\nnetwork NetworkTestData\nNetworkTestConsumer\n");
  harness.writeFile("config/NetworkModule.cfg", "localPort=0\nremoteHost=127.0.0.1\nremotePort=" +
                                                     std::to_string(remote.port) + "\n");
  harness.enableLog();
  ASSERT_TRUE(harness.init());
  EXPECT_EQ("network_debug:execute;network_debug:updateNetworkTestData;NetworkTestConsumer:execute;",
            [&] {
              std::string text;
              for(const std::string& step : harness.steps("debug"))
                text += step + ";";
              return text;
            }());

  NetworkTestData sent;
  sent.count = 7;
  sent.text = "seven";
  sent.values = {1.f, 2.f};
  std::string image = imageOf(sent);
  std::string longer = image + std::string(8, '\0');

  testsupport::OutputCapture capture;
  std::atomic<bool> cycleDone{false};
  std::thread program([&] {
    // Whatever goes wrong here, the agent's wait for data must end.
    struct StopOnExit
    {
      ~StopOnExit()
      {
        if(!done)
          stopRequested = true;
      }
      bool done = false;
    } stopOnExit;
    // First connection: a request, then a message that lies about its
    // image length; the agent must drop the connection.
    auto first = remote.accept(30000ms);
    ASSERT_NE(nullptr, first);
    Peer peer(std::move(first));
    const std::string request = peer.receiveMessage(30000ms);
    EXPECT_EQ(networkMessage(1, "NetworkTestData"), request);
    std::string lie = networkMessage(0, "NetworkTestData", &image);
    const std::int32_t wrong = static_cast<std::int32_t>(image.size()) + 100;
    std::memcpy(&lie[9 + 15], &wrong, 4);
    peer.send(lie);
    EXPECT_TRUE(peer.closedByOtherSide(30000ms));

    // Second connection: the agent asks again; an image 8 bytes too long
    // is refused with a warning, the next one is taken.
    auto second = remote.accept(30000ms);
    ASSERT_NE(nullptr, second);
    Peer again(std::move(second));
    EXPECT_EQ(request, again.receiveMessage(30000ms));
    again.send(networkMessage(0, "NetworkTestData", &longer));
    // The good image only once the bad one was read: arriving together, the
    // later would replace the earlier unread.
    EXPECT_TRUE(capture.waitFor("received with different size!"));
    again.send(networkMessage(0, "NetworkTestData", &image));
    // Kept open until the agent has taken it: a closed connection drops what was received.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while(!cycleDone && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    stopOnExit.done = cycleDone;
  });

  harness.runCycles(1, "debug");
  cycleDone = true;
  program.join();
  stopRequested = false;
  const std::string output = capture.finish();
  EXPECT_NE(std::string::npos, output.find("NetworkModule: Sending request for NetworkTestData")) << output;
  EXPECT_NE(std::string::npos, output.find("NetworkModule: dropping 127.0.0.1:")) << output;
  EXPECT_NE(std::string::npos,
            output.find("[network_debug] WARNING: Representation NetworkTestData received with different size! received " +
                        std::to_string(image.size()) + ", expected " + std::to_string(longer.size()) + "."))
    << output;
  auto* consumer = harness.module<NetworkTestConsumer>();
  ASSERT_EQ(1u, consumer->seen.size());
  EXPECT_EQ(7, consumer->seen[0]);
  EXPECT_EQ("seven", harness.get<NetworkTestData>("debug")->text);
  EXPECT_FALSE(harness.get<NetworkTestData>("debug")->transferred);
}

TEST(NetworkModuleTest, WithoutARemoteProgramTheUpdateReportsNoConnectionAndEndsWithTheProgram)
{
  int port = 0;
  const auto refusing = testsupport::reserveRefusingPorts(50, port);
  ASSERT_NE(0, port);
  testsupport::ModuleHarness harness("[debug]\nnetwork NetworkTestData\nNetworkTestConsumer\n");
  harness.writeFile("config/NetworkModule.cfg", "localPort=0\nremoteHost=127.0.0.1\nremotePort=" +
                                                     std::to_string(port) + "\n");
  ASSERT_TRUE(harness.init());
  testsupport::OutputCapture capture;
  // Stopped once the failed connection is reported (or after a generous wait).
  std::thread stopper([&] {
    capture.waitFor("NetworkModule: No connection!");
    stopRequested = true;
  });
  harness.runCycles(1, "debug");
  stopper.join();
  const std::string output = capture.finish();
  EXPECT_NE(std::string::npos, output.find("NetworkModule: No connection!")) << output;
  EXPECT_TRUE(harness.module<NetworkTestConsumer>()->seen.empty());
}
