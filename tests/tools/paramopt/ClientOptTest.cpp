#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/StopFlag.h"
#include "support/OutputCapture.h"
#include "tools/paramopt/ClientOpt.h"

namespace
{
// A loopback stand-in for the optimiser server: accepts one client and runs
// a script on the connection in its own thread.
class StandInServer
{
public:
  explicit StandInServer(std::function<void(int)> script)
  {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one and tests do not collide
    // on a fixed number; getsockname then reads back which port it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if(::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
       ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      ADD_FAILURE() << "stand-in server cannot listen";
    port = ntohs(address.sin_port);
    // Started last, so that listener and port are set before the thread can use them. The script
    // is captured by copy because the constructor's parameter is gone once the constructor
    // returns, while the thread is still running.
    thread = std::thread([this, script] {
      const int client = ::accept(listener, nullptr, nullptr);
      if(client < 0)
        return;
      script(client);
      ::close(client);
    });
  }
  // Blocks until the script has returned, so a client must have connected and sent, or closed,
  // whatever the script waits for. The join also makes the script's writes visible to the test
  // thread.
  ~StandInServer()
  {
    thread.join();
    ::close(listener);
  }

  int port = 0;

private:
  int listener = -1;
  std::thread thread;
};

// Fills the whole buffer or returns false. One recv on a stream may deliver only part of a frame,
// so the loop advances by what arrived; 0 (peer closed) and negative values (error) both end it.
bool readAll(int fd, void* data, std::size_t size)
{
  char* bytes = static_cast<char*>(data);
  while(size > 0)
  {
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if(n <= 0)
      return false;
    bytes += n;
    size -= std::size_t(n);
  }
  return true;
}

// Reads a 4-byte length in host byte order and then that many bytes. The length is checked before
// the string is allocated, so a negative value or one above 1048576 yields "<closed>", just as a
// broken connection does.
std::string readFrame(int fd)
{
  std::int32_t length = 0;
  if(!readAll(fd, &length, sizeof(length)) || length < 0 || length > 1 << 20)
    return "<closed>";
  std::string payload(std::size_t(length), '\0');
  return readAll(fd, payload.data(), payload.size()) ? payload : "<closed>";
}

// The length counts payload bytes, not elements. MSG_NOSIGNAL matters because some clients hang up
// in mid-script: without it, sending to a closed connection would raise SIGPIPE and end the whole
// test process.
void writeFrame(int fd, const void* payload, std::int32_t length)
{
  ::send(fd, &length, sizeof(length), MSG_NOSIGNAL);
  ::send(fd, payload, std::size_t(length), MSG_NOSIGNAL);
}

void writeInt(int fd, std::int32_t value) { writeFrame(fd, &value, sizeof(value)); }

void writeDoubles(int fd, const std::vector<double>& values)
{
  writeFrame(fd, values.data(), std::int32_t(values.size() * sizeof(double)));
}

// Sends a best report as three frames: the tag 2, the parameters and a 16-byte record. The record
// holds the value in bytes 0 to 7 and the generation in bytes 8 to 11; the last four stay zero.
// With eight parameters the payloads are 4, 64 and 16 bytes.
void writeBest(int fd, const std::vector<double>& parameters, double value, std::int32_t generation)
{
  writeInt(fd, 2);
  writeDoubles(fd, parameters);
  char record[16] = {};
  std::memcpy(record, &value, sizeof(value));
  std::memcpy(record + 8, &generation, sizeof(generation));
  writeFrame(fd, record, sizeof(record));
}

// A wrong size is recorded as a failure but does not stop the test, so the copy is limited to the
// smaller of the two sizes to stay inside both buffers.
template <class T> T as(const std::string& frame)
{
  T value{};
  EXPECT_EQ(sizeof(T), frame.size());
  std::memcpy(&value, frame.data(), std::min(sizeof(T), frame.size()));
  return value;
}

std::vector<double> doubles(const std::string& frame)
{
  std::vector<double> values(frame.size() / sizeof(double));
  std::memcpy(values.data(), frame.data(), values.size() * sizeof(double));
  return values;
}

// Runs each test in a temporary working directory whose config/clopt.cfg
// names the stand-in server.
class ClientOptTest : public testing::Test
{
protected:
  void SetUp() override
  {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a string literal.
    char pattern[] = "/tmp/cloptdirXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    directory = pattern;
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
    previous = here;
    ASSERT_EQ(0, chdir(directory.c_str()));
    ASSERT_EQ(0, mkdir("config", 0755));
  }
  void TearDown() override
  {
    // Leave the directory before deleting it; the working directory belongs to the whole process,
    // and later tests would otherwise start in one that no longer exists.
    ASSERT_EQ(0, chdir(previous.c_str()));
    std::system(("rm -rf " + directory).c_str());
  }
  static void configure(const std::string& ip, int port)
  {
    // The path is relative, so this works only after SetUp has changed directory. The temporary
    // stream closes at the end of the statement, which puts the complete file on disk before init
    // reads it.
    std::ofstream("config/clopt.cfg") << "ip=" << ip << "\nport=" << port << "\n";
  }

  std::string directory, previous;
};
} // namespace

TEST_F(ClientOptTest, HelloStartPointCandidatesCostsAndBest)
{
  const std::vector<double> steps = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  const std::vector<double> start = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> first = {9, 8, 7, 6, 5, 4, 3, 2};
  const std::vector<double> second = {-1, -2, -3, -4, -5, -6, -7, -8};
  const std::vector<double> best = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  std::string hello, cost[2], bestRequest;
  std::vector<double> receivedSteps, receivedStart;
  {
  StandInServer server([&](int fd) {
    hello = readFrame(fd);
    writeInt(fd, 1); // send step sizes and start point
    receivedSteps = doubles(readFrame(fd));
    receivedStart = doubles(readFrame(fd));
    writeInt(fd, 0); // accepted
    // The client has to read past this report while it waits for its first candidate. Its value
    // -3.0 differs from the later -1.25, so a stale answer would show.
    writeBest(fd, best, -3.0, 0); // unasked, before any candidate
    writeInt(fd, 1);
    writeDoubles(fd, first);
    cost[0] = readFrame(fd);
    cost[1] = readFrame(fd);
    bestRequest = readFrame(fd);
    writeInt(fd, 1); // a candidate while the client waits for the best
    writeDoubles(fd, second);
    writeBest(fd, best, -1.25, 7);
    // Each getter makes its own round trip. The script must serve exactly as many requests as the
    // test makes, or one side is left waiting.
    for(int request = 0; request < 2; ++request) // getBestParameters, getGeneration
    {
      readFrame(fd);
      writeBest(fd, best, -1.25, 7);
    }
  });
  configure("127.0.0.1", server.port);

  ClientOpt client;
  ASSERT_TRUE(client.init("PSO", 8, steps.data(), "MoLe", start.data()));
  const double* x = client.nextCandidate();
  EXPECT_EQ(first, std::vector<double>(x, x + 8));
  client.setFitness(2.5);
  EXPECT_EQ(-1.25, client.getBestFitness()) << "relayed as the server ranks it (negated cost)";
  x = client.nextCandidate(); // kept while waiting for the best: no wait now
  EXPECT_EQ(second, std::vector<double>(x, x + 8));
  const double* bestParameters = client.getBestParameters();
  EXPECT_EQ(best, std::vector<double>(bestParameters, bestParameters + 8));
  EXPECT_EQ(7, client.getGeneration());
  EXPECT_EQ(nullptr, client.getMean());
  } // the stand-in has finished its script

  // The hello is 4 bytes of dimension, 32 of optimiser name and 128 of the second name, 164 in
  // total. Both names are padded with zeros: "PSO" takes 3 + 29 bytes, "MoLe" 4 + 124.
  ASSERT_EQ(164u, hello.size());
  EXPECT_EQ(8, as<std::int32_t>(hello.substr(0, 4)));
  EXPECT_EQ(std::string("PSO") + std::string(29, '\0'), hello.substr(4, 32));
  EXPECT_EQ(std::string("MoLe") + std::string(124, '\0'), hello.substr(36, 128));
  EXPECT_EQ(steps, receivedSteps);
  EXPECT_EQ(start, receivedStart);
  EXPECT_EQ(1, as<std::int32_t>(cost[0]));
  // The cost 2.5 travels negated, whereas the best value received from the server is returned
  // without negating it back.
  EXPECT_EQ(-2.5, as<double>(cost[1]));
  EXPECT_EQ(2, as<std::int32_t>(bestRequest));
}

TEST_F(ClientOptTest, HelloReplyOtherThanOneSkipsTheStartPoint)
{
  std::string afterHello;
  {
  StandInServer server([&](int fd) {
    readFrame(fd);
    // The first 0 answers the hello and the second accepts the client. No frames are read in
    // between, so step sizes sent anyway would end up in afterHello and fail its size check.
    writeInt(fd, 0);
    writeInt(fd, 0);
    writeInt(fd, 1);
    writeDoubles(fd, {4.0});
    afterHello = readFrame(fd);
    readFrame(fd);
  });
  configure("127.0.0.1", server.port);
  const double one = 1.0;
  ClientOpt client;
  ASSERT_TRUE(client.init("CMAES", 1, &one, "kick", &one));
  EXPECT_EQ(4.0, client.nextCandidate()[0]);
  client.setFitness(1.0);
  }
  EXPECT_EQ(1, as<std::int32_t>(afterHello)) << "the cost frame follows the hello directly";
}

TEST_F(ClientOptTest, FatalProtocolErrorsCloseTheConnectionAndStopTheRun)
{
  struct Case
  {
    const char* name;
    std::function<void(int)> script;
    std::string output;
  };
  // A failure in init leaves the client without a server for the candidate asked next.
  const std::string notConnected = "[CLOPT] not connected to an optimiser server\n";
  // The first two scripts fail during init, so asking for a candidate adds the "not connected"
  // line. The last two get through init and fail only while the candidate is awaited, so they
  // print a single message.
  const Case cases[] = {
      {"rejected", [](int fd) { readFrame(fd); writeInt(fd, 0); writeInt(fd, -1); },
       "[CLOPT] Connection rejected by server!\n" + notConnected},
      {"hello reply of 12 bytes",
       [](int fd) {
         readFrame(fd);
         const char twelve[12] = {};
         writeFrame(fd, twelve, 12);
       },
       "[CLOPT] MISMATCHING SIZE!!! expected 4, received 12\n" + notConnected},
      {"candidate of 12 bytes for d = 1",
       [](int fd) {
         readFrame(fd);
         writeInt(fd, 0);
         writeInt(fd, 0);
         writeInt(fd, 1);
         const char twelve[12] = {};
         writeFrame(fd, twelve, 12);
       },
       "[CLOPT] MISMATCHING SIZE!!! expected 8, received 12\n"},
      {"server closes", [](int fd) { readFrame(fd); writeInt(fd, 0); writeInt(fd, 0); },
       "\n[CLOPT] Server disconnected!\n"},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    StandInServer server(c.script);
    configure("127.0.0.1", server.port);
    testsupport::OutputCapture capture;
    const double one = 1.0;
    ClientOpt client;
    client.init("XNES", 1, &one, "test", &one);
    const double candidate = client.nextCandidate()[0];
    client.setFitness(2.0); // nothing sent, nothing waited for
    const std::string output = capture.finish();
    EXPECT_EQ(0.0, candidate) << "no candidate arrived";
    EXPECT_EQ(1, exitStatus.load());
    EXPECT_TRUE(stopRequested.load());
    EXPECT_EQ(c.output, output);
    // Both flags are global to the process; left set, they would spoil the checks of the next case
    // and of later tests.
    exitStatus = 0;
    stopRequested = false;
  }
}

TEST_F(ClientOptTest, BadAddressInConfigurationIsReported)
{
  configure("optimiser.example", 63510);
  testsupport::OutputCapture capture;
  const double one = 1.0;
  ClientOpt client;
  EXPECT_FALSE(client.init("CMAES", 1, &one, "test", &one));
  EXPECT_EQ(0.0, client.nextCandidate()[0]) << "no server: zeros, no wait";
  EXPECT_EQ("[CLOPT] config/clopt.cfg: ip \"optimiser.example\" is not a dotted IPv4 address\n"
            "[CLOPT] not connected to an optimiser server\n",
            capture.finish());
}
