/*
 * Checks the socket layer beneath the communication code on loopback: addresses, error reporting,
 * non-blocking calls, datagrams and the stream buffer. Sockets are bound to port 0 and the chosen
 * port is read back, so no fixed port has to be free. Client and server ends live in one thread,
 * which works because a connection to a listening socket completes before accept is called.
 * Accepted sockets come back as raw pointers, and the tests take ownership with unique_ptr.
 */
#include "common/communication/Addr.h"
#include "common/communication/NetExceptions.h"
#include "common/communication/SocketStreamBuf.h"
#include "common/communication/TCPSocket.h"
#include "common/communication/UDPSocket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace
{
const unsigned loopback = 0x7f000001u;
}

TEST(SocketTest, AddressesKeepOrMakeTheirHostText)
{
  net::Addr numeric(3100, loopback);
  EXPECT_EQ(numeric.getHost(), "127.0.0.1");
  EXPECT_EQ(numeric.getPort(), 3100);
  // The given name is kept as the host text while the number comes from looking it up, so the
  // machine must resolve localhost to 127.0.0.1.
  net::Addr named(3100, std::string("localhost"));
  EXPECT_EQ(named.getHost(), "localhost");
  EXPECT_EQ(named.getAddress(), loopback);
  net::Addr dotted(1, std::string("127.0.0.2"));
  EXPECT_EQ(dotted.getAddress(), 0x7f000002u);
  net::Addr copy;
  EXPECT_EQ(copy.get().sin_family, 0);
  copy = named;
  EXPECT_EQ(copy.getHost(), "localhost");
  EXPECT_EQ(copy.getPort(), 3100);
}

TEST(SocketTest, SetUpFailuresThrowWithTheErrorCode)
{
  // Stays open and listening while the second socket tries to bind the same port, which is what
  // provokes EADDRINUSE.
  net::TCPSocket first(net::Addr(0, loopback));
  first.listen(1);
  const int port = first.getLocalAddress().getPort();
  try
  {
    net::TCPSocket second(net::Addr(port, loopback));
    FAIL() << "binding a port in use must throw";
  }
  catch(const net::BindErr& e)
  {
    EXPECT_EQ(e.code, EADDRINUSE);
    EXPECT_STREQ(e.what(), std::strerror(EADDRINUSE));
  }
  net::UDPSocket udp;
  net::Addr from;
  try
  {
    // Only connection-based sockets can accept, so the system answers a datagram socket with
    // EOPNOTSUPP.
    udp.accept(from);
    FAIL() << "accept on a datagram socket must throw";
  }
  catch(const net::AcceptErr& e)
  {
    EXPECT_EQ(e.code, EOPNOTSUPP);
  }
}

TEST(SocketTest, NonBlockingListenerWithoutClientAcceptsNothing)
{
  net::TCPSocket listener(net::Addr(0, loopback));
  listener.listen(1);
  listener.setNonBlocking(true);
  net::Addr from;
  // Having no client waiting is an ordinary result in non-blocking mode: a null pointer, not an
  // AcceptErr.
  EXPECT_EQ(listener.accept(from), nullptr);
  EXPECT_FALSE(listener.canRead(false));

  // The first address leaves the local host and port to the system; the second is the peer, and
  // the constructor connects to it. A pending connection then makes the listener readable.
  net::TCPSocket client(net::Addr(0, 0u), listener.getLocalAddress());
  EXPECT_TRUE(client.isConnected());
  EXPECT_TRUE(listener.canRead(500000));
  std::unique_ptr<net::TCPSocket> accepted(listener.accept(from));
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->isOpen());
  EXPECT_TRUE(accepted->isConnected());
  accepted->close();
  EXPECT_FALSE(accepted->isOpen());
  EXPECT_FALSE(accepted->isConnected());
  EXPECT_EQ(accepted->getDescriptor(), -1);
  EXPECT_EQ(client.receive(&from, 1), 0); // end of stream after the peer closed
}

TEST(SocketTest, DatagramsCarryTheSender)
{
  net::UDPSocket receiver;
  receiver.bind(net::Addr(0, loopback));
  receiver.setNonBlocking(true);
  net::Addr from;
  char buffer[64];
  // With nothing waiting, the result may be zero or negative; the test only rules out received
  // data.
  EXPECT_LT(receiver.receive(buffer, sizeof(buffer), from, 0, net::Socket::SINGLE_ATTEMPT), 1);

  net::UDPSocket sender;
  // Binding before sending fixes the sender's port, so it can be compared with the one reported to
  // the receiver.
  sender.bind(net::Addr(0, loopback));
  const int senderPort = sender.getLocalAddress().getPort();
  EXPECT_EQ(sender.send("hello", 5, receiver.getLocalAddress(), 0, net::Socket::SINGLE_ATTEMPT), 5);
  ASSERT_TRUE(receiver.canRead(500000L));
  EXPECT_EQ(receiver.receive(buffer, sizeof(buffer), from, 0, net::Socket::SINGLE_ATTEMPT), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(from.getHost(), "127.0.0.1");
  EXPECT_EQ(from.getPort(), senderPort);
}

TEST(SocketTest, StreamBufferReadsAndWritesThroughTheSocket)
{
  net::TCPSocket listener(net::Addr(0, loopback));
  listener.listen(1);
  net::TCPSocket client(net::Addr(0, 0u), listener.getLocalAddress());
  net::Addr from;
  std::unique_ptr<net::TCPSocket> server(listener.accept(from));
  ASSERT_TRUE(server);
  {
    net::SocketStreamBuf out(&client);
    std::ostream stream(&out);
    // The 28 bytes of the first line and the 20000 that follow must fit in the kernel's socket
    // buffers, because this same thread starts reading only after the flush. A much larger text
    // could block here for good.
    stream << "dr representation:FrameInfo\n" << std::string(20000, 'z') << std::flush;
  }
  // Closing gives the reader its end of stream; without it the read of the remaining text would
  // wait for more. The stream buffer, which points to this socket, is already gone by then.
  client.close();
  net::SocketStreamBuf in(server.get());
  std::istream stream(&in);
  std::string line;
  ASSERT_TRUE(std::getline(stream, line));
  EXPECT_EQ(line, "dr representation:FrameInfo");
  std::string rest((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  EXPECT_EQ(rest, std::string(20000, 'z'));
}
