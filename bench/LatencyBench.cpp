// Answer latency of the agent process: a simulation-server stand-in on a
// loopback port sends 10,000 real perception messages (recorded from the
// server, vision every third message) one at a time and measures, for each,
// the time from the moment the last byte of the message is written to the
// moment the last byte of the agent's effector message is read. The agent
// process runs in-process through the real controller with the real server
// connection, perception parser, joint speed control and effector writer; a
// stand-in provides the joint request (no motion control yet).
// Reports the 50th and 99th percentile and the maximum in microseconds, and
// the heap allocations per message after every recorded message passed once.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/motion/representations/JointRequest.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "support/ServerFrames.h"
#include "support/ShippedFiles.h"

/** Stand-in for motion control: requests a slightly bent posture every cycle. */
MODULE(LatencyBenchJointRequest)
  PROVIDES(JointRequest)
END_MODULE
class LatencyBenchJointRequest : public LatencyBenchJointRequestBase
{
public:
  void update(JointRequest& jointRequest) override
  {
    for(int i = 0; i < 22; ++i)
      jointRequest.joints[i].angle = 0.01f * static_cast<float>(i % 5);
    jointRequest.speedsGiven = false;
  }
};
MAKE_MODULE(LatencyBenchJointRequest)

namespace
{
constexpr int numOfMessages = 10000;

std::vector<std::string> recordedMessages()
{
  std::vector<std::string> messages = testsupport::recordedPerceptions();
  if(messages.empty())
    throw std::runtime_error("no recorded perception messages in tests/data");
  return messages;
}

void writeAll(int fd, const std::string& bytes)
{
  std::size_t done = 0;
  while(done < bytes.size())
  {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, 0);
    if(n <= 0)
      throw std::runtime_error("send to the agent failed");
    done += static_cast<std::size_t>(n);
  }
}

/**
 * Reads exactly size bytes. The measuring side polls without sleeping, so that
 * the time the kernel needs to wake it is not counted as the agent's.
 */
void readAll(int fd, char* buffer, std::size_t size)
{
  std::size_t done = 0;
  while(done < size)
  {
    const ssize_t n = ::recv(fd, buffer + done, size - done, MSG_DONTWAIT);
    if(n > 0)
      done += static_cast<std::size_t>(n);
    else if(n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      throw std::runtime_error("the agent closed the connection");
  }
}

/** Reads one framed message from the agent into a buffer that keeps its capacity. */
void readFrame(int fd, std::vector<char>& text)
{
  std::uint32_t length;
  readAll(fd, reinterpret_cast<char*>(&length), 4);
  text.resize(ntohl(length));
  readAll(fd, text.data(), text.size());
}
} // namespace

static void BM_AnswerLatency(benchmark::State& state)
{
  const std::vector<std::string> messages = recordedMessages();
  std::vector<std::string> frames;
  for(const std::string& message : messages)
    frames.push_back(testsupport::frame(message));
  // The recording's third message is the one that names the player and team.
  std::size_t teamInfo = 0;
  while(teamInfo < messages.size() && messages[teamInfo].find("(team left)") == std::string::npos)
    ++teamInfo;

  for(auto _ : state)
  {
    int port = 0;
    const int listener = testsupport::listenOnLoopback(1, port, "the latency benchmark");
    testsupport::ModuleHarness harness("[main]\n" + testsupport::serverConnectionModules + testsupport::parserModules +
                                       "LatencyBenchJointRequest JointRequest\n"
                                       "JointPDControl JointRequestWithSpeeds\n"
                                       "SimSparkSend\n");
    harness.writeFile("config/SimSparkConnection.cfg", "ip=127.0.0.1\nport=" + std::to_string(port) + "\n");
    // Every log line goes into the log ring, as in the agent without "-v".
    harness.enableLog(false);
    if(!harness.init())
    {
      state.SkipWithError("the agent process could not be set up");
      close(listener);
      return;
    }
    std::thread agent([&harness] { harness.runCycles(1 + numOfMessages); });

    const int fd = accept(listener, nullptr, nullptr);
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    std::vector<double> latencies;
    latencies.reserve(numOfMessages);
    std::vector<char> answer;
    answer.reserve(65536);
    std::size_t allocationsBefore = 0, allocationsAfter = 0;
    try
    {
      readFrame(fd, answer); // scene
      writeAll(fd, frames[teamInfo]);
      readFrame(fd, answer); // init
      readFrame(fd, answer); // answer
      for(int i = 0; i < numOfMessages; ++i)
      {
        // Every recorded message has passed once before the allocations are counted.
        if(i == static_cast<int>(frames.size()))
          allocationsBefore = benchAllocationCount();
        const std::string& bytes = frames[(teamInfo + 1 + i) % frames.size()];
        writeAll(fd, bytes);
        const auto sent = std::chrono::steady_clock::now();
        readFrame(fd, answer);
        const auto answered = std::chrono::steady_clock::now();
        latencies.push_back(std::chrono::duration<double, std::micro>(answered - sent).count());
      }
      allocationsAfter = benchAllocationCount();
    }
    catch(const std::exception& e)
    {
      state.SkipWithError(e.what());
    }
    close(fd);
    close(listener);
    agent.join();

    if(latencies.size() == static_cast<std::size_t>(numOfMessages))
    {
      std::sort(latencies.begin(), latencies.end());
      state.counters["p50_us"] = latencies[latencies.size() / 2];
      state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
      state.counters["max_us"] = latencies.back();
      state.counters["messages"] = static_cast<double>(latencies.size());
      // Heap allocations of the agent's cycle (the measuring side allocates nothing in its loop).
      state.counters["allocs_per_msg"] =
          static_cast<double>(allocationsAfter - allocationsBefore) / (numOfMessages - frames.size());
      if(allocationsAfter != allocationsBefore)
        state.SkipWithError("the agent's cycle allocated after every recorded message had passed once");
    }
  }
}
BENCHMARK(BM_AnswerLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
