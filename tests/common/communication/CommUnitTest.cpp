/*
 * Exercises net::CommUnit over real loopback sockets: the four-byte length word in front of each
 * text sent, the reassembly of frames that arrive cut or joined, and the events that end a
 * connection. Apart from two tests that use a bare net::TCPSocket as the other end, a test takes a
 * connected unit from connectTo, pushes raw bytes or whole frames through the fake server, and
 * checks both what receive returns and whether the unit is still open. Diagnostics go to stdout,
 * so a test starts the capture just before the call it watches and ends it through captured().
 */
#include "common/communication/Addr.h"
#include "common/communication/CommUnit.h"
#include "common/communication/TCPSocket.h"
#include "support/FakeSimServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

using testsupport::FakeSimServer;

namespace
{
// A unit connected to the fake server (numeric host: no name lookup).
std::unique_ptr<net::CommUnit> connectTo(FakeSimServer& server)
{
  auto unit = std::make_unique<net::CommUnit>();
  unit->configure("127.0.0.1", server.port(), 15096);
  // These are EXPECT checks because gtest's fatal ASSERT macros need a function returning void;
  // after a failure the caller still gets the unit. The server side is waited for as well, since a
  // client's connect can finish before the server has accepted.
  EXPECT_TRUE(unit->connect());
  EXPECT_TRUE(server.waitForConnection());
  return unit;
}

// Most significant byte first, each cast keeping the low eight bits: 65537 is 0x00010001 and
// becomes the bytes 0, 1, 0, 1. The brace list makes a string of exactly four characters, zero
// bytes included.
std::string lengthWord(unsigned n)
{
  return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                     static_cast<char>(n)};
}

// Ends the capture and returns its text. Each call needs its own CaptureStdout before it, as gtest
// allows only one stdout capture at a time.
std::string captured()
{
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
}

TEST(CommUnitTest, SendPutsLengthWordAndTextOnTheWire)
{
  // Port 0 lets the system choose a free port, which is read back for the unit. Listening has to
  // come before connect; accept can follow later in the same thread, because the kernel completes
  // the handshake for a listening socket.
  net::TCPSocket listener(net::Addr(0, 0x7f000001u));
  listener.listen(1);
  const int port = listener.getLocalAddress().getPort();

  net::CommUnit unit;
  unit.configure("127.0.0.1", port, 15096);
  ASSERT_TRUE(unit.connect());
  EXPECT_TRUE(unit.isConnected());
  net::Addr from;
  std::unique_ptr<net::TCPSocket> peer(listener.accept(from));
  ASSERT_TRUE(peer);
  EXPECT_EQ(from.getHost(), "127.0.0.1");

  EXPECT_TRUE(unit.send("(syn)"));
  EXPECT_TRUE(unit.send("")); // nothing at all goes out for an empty text
  char bytes[16];
  int got = 0;
  // TCP may hand over the nine bytes (four of length, five of text) in pieces, so they are
  // collected until enough are there or nothing more comes in time. The buffer has room for 16, so
  // surplus bytes can push the count past nine and fail the check below.
  while(got < 9 && peer->canRead(500000L))
  {
    const int n = peer->receive(bytes + got, sizeof(bytes) - got);
    ASSERT_GT(n, 0);
    got += n;
  }
  ASSERT_EQ(got, 9);
  // The explicit size is needed because the literal starts with zero bytes, which would otherwise
  // end the string at once.
  EXPECT_EQ(std::string(bytes, 9), std::string("\0\0\0\5(syn)", 9));
  EXPECT_FALSE(peer->canRead(false));
}

TEST(CommUnitTest, FramesArriveWholeHoweverTheyAreCut)
{
  FakeSimServer server;
  auto unit = connectTo(server);

  // Split right after the length word, split inside the body, two in one write.
  ASSERT_TRUE(server.sendSplit("(time (now 1.00))", 0));
  EXPECT_EQ(unit->receive(true), "(time (now 1.00))");
  ASSERT_TRUE(server.sendSplit("(GS (t 0.00) (pm BeforeKickOff))", 7));
  EXPECT_EQ(unit->receive(true), "(GS (t 0.00) (pm BeforeKickOff))");
  ASSERT_TRUE(server.sendTwoInOneWrite("first", "second"));
  EXPECT_EQ(unit->receive(true), "first");
  // Both frames left in one write, so the second must already be available without waiting once
  // the first has been taken.
  EXPECT_EQ(unit->receive(false), "second");

  // The length word itself in two pieces no longer puts the stream out of step.
  ASSERT_TRUE(server.sendRaw(std::string("\0\0", 2)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Completes the length word to 0, 0, 0, 3, so the body is "abc"; the frame that follows in the
  // same write must not be swallowed with it.
  ASSERT_TRUE(server.sendRaw(std::string("\0\3abc", 5) + FakeSimServer::frame("next")));
  EXPECT_EQ(unit->receive(true), "abc");
  EXPECT_EQ(unit->receive(true), "next");
  EXPECT_TRUE(unit->isOpen());
}

TEST(CommUnitTest, OversizeFrameIsDrainedAndTheNextFrameStaysInStep)
{
  FakeSimServer server;
  auto unit = connectTo(server);

  // One byte more than the largest frame accepted below. The unit reports the length, returns an
  // empty text and discards the whole body, so the next four bytes it reads are the length word of
  // "(syn)".
  ASSERT_TRUE(server.sendRaw(lengthWord(65537) + std::string(65537, 'x')));
  ASSERT_TRUE(server.send("(syn)"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(unit->receive(true), "");
  EXPECT_EQ(captured(), "msgLen 65537\n");
  EXPECT_EQ(unit->receive(true), "(syn)");

  // The largest accepted frame, an empty frame and a frame with a zero byte.
  const std::string largest(65536, 'y');
  ASSERT_TRUE(server.send(largest));
  EXPECT_EQ(unit->receive(true), largest);
  ASSERT_TRUE(server.sendRaw(lengthWord(0) + FakeSimServer::frame(std::string("ab\0cd", 5))));
  EXPECT_EQ(unit->receive(true), "");
  EXPECT_EQ(unit->receive(true), "ab"); // the text ends at the first zero byte
  // An oversize frame and an empty frame both yield an empty text on a live connection, so a
  // caller has to ask isOpen to tell them from a lost one.
  EXPECT_TRUE(unit->isOpen());
}

TEST(CommUnitTest, ImplausibleLengthClosesTheConnection)
{
  FakeSimServer server;
  auto unit = connectTo(server);
  // The first four characters, "GARB", are taken as the length word 0x47415242, which is
  // 1195463234. Unlike the 65537 above, such a length is not drained: the unit gives up the
  // connection.
  ASSERT_TRUE(server.sendRaw("GARBAGE TEXT"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(unit->receive(true), "");
  const std::string out = captured();
  EXPECT_NE(out.find("msgLen"), std::string::npos);
  EXPECT_NE(out.find("closing connection"), std::string::npos);
  EXPECT_FALSE(unit->isOpen());
}

TEST(CommUnitTest, BodyTimeOutClosesInsteadOfReadingTheRestAsLength)
{
  FakeSimServer server;
  auto unit = connectTo(server);
  unit->setReceiveTimeout(200);
  // Ten bytes are announced and three sent, so the wait for the other seven runs into the timeout.
  // The partial "abc" is not returned; it shows up only as the count in the message.
  ASSERT_TRUE(server.sendRaw(lengthWord(10) + "abc"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(unit->receive(true), "");
  EXPECT_NE(captured().find("timed out after 3 of 10 bytes"), std::string::npos);
  EXPECT_FALSE(unit->isOpen());
  EXPECT_FALSE(unit->isConnected());
}

TEST(CommUnitTest, PeerClosingMidFrameOrBetweenFrames)
{
  {
    FakeSimServer server;
    auto unit = connectTo(server);
    ASSERT_TRUE(server.sendRaw(lengthWord(100) + std::string(40, 'p')));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.closeConnection();
    // A close by the peer differs from a timeout: the partial body is handed out, though 100 bytes
    // were announced, and the unit closes in the same call. Later calls fail without waiting.
    EXPECT_EQ(unit->receive(true), std::string(40, 'p')); // what arrived before the close
    EXPECT_FALSE(unit->isOpen());
    EXPECT_EQ(unit->receive(true), "");
    EXPECT_FALSE(unit->send("(syn)"));
  }
  {
    FakeSimServer server;
    auto unit = connectTo(server);
    server.closeConnection();
    EXPECT_EQ(unit->receive(true), "");
    EXPECT_FALSE(unit->isOpen());
  }
  {
    FakeSimServer server;
    auto unit = connectTo(server);
    ASSERT_TRUE(server.sendRaw(std::string("\0\0", 2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.closeConnection();
    testing::internal::CaptureStdout();
    // Only half of the length word came before the end of the stream, so there is no frame to
    // return and the count is reported instead.
    EXPECT_EQ(unit->receive(true), "");
    EXPECT_EQ(captured(), "bytes read only 2 !!!\n");
    EXPECT_FALSE(unit->isOpen());
  }
}

TEST(CommUnitTest, NonBlockingReceiveAndFlushInput)
{
  FakeSimServer server;
  auto unit = connectTo(server);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(unit->receive(false), "");
  // A blocking receive would wait the 60 s round; this bound leaves room for a loaded machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));

  ASSERT_TRUE(server.send("stale one"));
  ASSERT_TRUE(server.send("stale two"));
  // flushInput can only discard what has already arrived. Without this wait a stale frame could
  // come in after the flush and be returned in place of "fresh".
  ASSERT_TRUE(server.waitForDelivery());
  unit->flushInput();
  EXPECT_EQ(unit->receive(false), "");
  ASSERT_TRUE(server.send("fresh"));
  EXPECT_EQ(unit->receive(true), "fresh");
  EXPECT_TRUE(unit->isOpen());
}

TEST(CommUnitTest, RefusedConnectionCannotBeRetriedOnTheSameUnit)
{
  int port;
  {
    // The probe has to outlive both connection attempts, as it keeps the port taken so that no
    // other program can start listening there.
    net::TCPSocket probe(net::Addr(0, 0x7f000001u));
    port = probe.getLocalAddress().getPort(); // bound, never listening: connections are refused
    net::CommUnit unit;
    unit.configure("127.0.0.1", port, 15096);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unit.connect());
    EXPECT_EQ(captured(), "(CommUnit) connection to (127.0.0.1:" + std::to_string(port) +
                            ") failed with: Connection refused\n");
    EXPECT_FALSE(unit.isOpen());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(unit.connect());
    // The second attempt already fails at bind, before any connection is tried, so a caller who
    // wants to retry needs a new unit. rfind with position 0 tests for a prefix, which leaves the
    // system's reason open.
    EXPECT_EQ(captured().rfind("(CommUnit) bind failed with: ", 0), 0u);
  }
}

TEST(CommUnitTest, FakeServerRecordsRepliesIgnoresAndReconnects)
{
  FakeSimServer server;
  auto unit = connectTo(server);
  // The replies are queued and handed out one for each frame received, in this order.
  server.setReplies({"(time (now 0.02))", "(time (now 0.04))"});
  ASSERT_TRUE(unit->send("(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)"));
  EXPECT_EQ(unit->receive(true), "(time (now 0.02))");
  ASSERT_TRUE(unit->send("(init (unum 0)(teamname Veltrunes))(syn)"));
  EXPECT_EQ(unit->receive(true), "(time (now 0.04))");
  ASSERT_TRUE(server.waitForFrames(2));
  EXPECT_EQ(server.frames(), (std::vector<std::string>{"(scene rsg/agent/nao/nao_hetero.rsg 0)(syn)",
                                                        "(init (unum 0)(teamname Veltrunes))(syn)"}));

  // A big message goes out whole.
  const std::string big(1 << 20, 'b');
  // 1048576 bytes, far above the 65536 accepted by receive: that limit does not apply to sending.
  ASSERT_TRUE(unit->send(big));
  ASSERT_TRUE(server.waitForFrames(3));
  EXPECT_EQ(server.frames()[2], big);

  server.setIgnoreFrames(true);
  ASSERT_TRUE(unit->send("(syn)"));
  ASSERT_TRUE(server.waitForIgnoredBytes(4 + 5)); // length word and text
  // Ignored bytes are counted but not recorded as a frame, so the count stays at the three sent
  // before.
  EXPECT_EQ(server.frameCount(), 3u);
  server.setIgnoreFrames(false);

  server.closeConnection();
  EXPECT_FALSE(server.isConnected());
  // The unit learns of the server's close through this receive, which returns an empty text and
  // closes its own end.
  EXPECT_EQ(unit->receive(true), "");
  EXPECT_FALSE(unit->isOpen());

  auto second = connectTo(server);
  EXPECT_EQ(server.connectionCount(), 2);
  ASSERT_TRUE(second->send("(syn)"));
  // The record of frames carries on across connections: three from the first unit make this one
  // the fourth, and no fifth may appear.
  EXPECT_TRUE(server.waitForFrames(4));
  EXPECT_FALSE(server.waitForFrames(5, 50));
}
