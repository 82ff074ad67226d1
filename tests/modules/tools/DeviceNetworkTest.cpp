// The device records reach the program from another one through "network"
// lines; here the other program is played by the test on a loopback port.

#include "common/communication/Addr.h"
#include "common/communication/TCPSocket.h"
#include "framework/Module.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/LedRequest.h"
#include "modules/tools/representations/MicFrequencies.h"
#include "modules/tools/representations/RobotPercept.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Reads every device record, as the modules of the robot would.
MODULE(DeviceRecordsReader)
  REQUIRES(ButtonState)
  REQUIRES(MicFrequencies)
  REQUIRES(LedRequest)
  REQUIRES(AudioPredictionRepresentation)
  REQUIRES(RobotPercept)
END_MODULE
class DeviceRecordsReader : public DeviceRecordsReaderBase
{
public:
  void execute() override
  {
    chest = getButtonState()->chest;
    micSize = getMicFrequencies()->size;
    mic = getMicFrequencies()->channels[2];
    ledBlue = getLedRequest()->colors[5].blue;
    prediction = getAudioPredictionRepresentation()->prediction;
    robots = getRobotPercept()->pos.size();
  }

  bool chest = false;
  int micSize = -1;
  std::vector<double> mic;
  float ledBlue = 0.f;
  int prediction = 0;
  std::size_t robots = 0;
};
MAKE_MODULE(DeviceRecordsReader)

namespace
{
using namespace std::chrono_literals;

// A message of the representation protocol: int32 total length, type (1
// request, 0 data), int32 name length, name, and for data int32 image length
// and the image; host byte order.
std::string message(int type, const std::string& name, const std::string* image = nullptr)
{
  std::string m;
  auto putInt = [&m](std::int32_t value) { m.append(reinterpret_cast<const char*>(&value), 4); };
  putInt(static_cast<std::int32_t>(9 + name.size() + (image ? 4 + image->size() : 0)));
  m += static_cast<char>(type);
  putInt(static_cast<std::int32_t>(name.size()));
  m += name;
  if(image)
  {
    putInt(static_cast<std::int32_t>(image->size()));
    m += *image;
  }
  return m;
}

std::string imageOf(Representation& representation)
{
  std::vector<char> buffer(65536);
  const int size = representation.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<std::size_t>(size < 0 ? 0 : size));
}

// The other program: listens on a loopback port for the agent's connection.
class OtherProgram
{
public:
  OtherProgram()
  {
    server.setReuseAddress(true);
    server.bind(net::Addr(0, "127.0.0.1"));
    server.listen(1);
    port = server.getLocalAddress().getPort();
  }

  bool accept()
  {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while(!peer && std::chrono::steady_clock::now() < end)
      if(server.canRead(20000))
      {
        net::Addr from;
        peer.reset(server.accept(from));
      }
    if(peer)
    {
      const int on = 1;
      setsockopt(peer->getDescriptor(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    }
    return peer != nullptr;
  }

  /** The name of the next request, or empty after 5 s. */
  std::string receiveRequest()
  {
    std::string bytes;
    std::size_t wanted = 4;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while(bytes.size() < wanted && std::chrono::steady_clock::now() < end)
    {
      if(!peer->canRead(20000))
        continue;
      char chunk[256];
      const int n =
        peer->receive(chunk, std::min(sizeof(chunk), wanted - bytes.size()), 0, net::Socket::SINGLE_ATTEMPT);
      if(n <= 0)
        return "";
      bytes.append(chunk, static_cast<std::size_t>(n));
      if(bytes.size() == 4)
      {
        std::int32_t total;
        std::memcpy(&total, bytes.data(), 4);
        if(total < 9 || total > 256)
          return "";
        wanted = static_cast<std::size_t>(total);
      }
    }
    return bytes.size() == wanted && bytes[4] == 1 ? bytes.substr(9) : "";
  }

  void send(const std::string& bytes)
  {
    ASSERT_EQ(static_cast<int>(bytes.size()), peer->send(bytes.data(), bytes.size(), MSG_NOSIGNAL));
  }

  int port = 0;

private:
  net::TCPSocket server;
  std::unique_ptr<net::TCPSocket> peer;
};
} // namespace

TEST(DeviceNetwork, DeviceRecordsArriveThroughNetworkLines)
{
  OtherProgram other;
  testsupport::ModuleHarness harness("[debug]\n"
                                     "network ButtonState\n"
                                     "network MicFrequencies\n"
                                     "network LedRequest\n"
                                     "network AudioPredictionRepresentation\n"
                                     "network RobotPercept\n"
                                     "DeviceRecordsReader\n");
  harness.writeFile("config/NetworkModule.cfg",
                    "localPort=0\nremoteHost=127.0.0.1\nremotePort=" + std::to_string(other.port) + "\n");
  harness.enableLog();
  ASSERT_TRUE(harness.init());

  ButtonState buttons;
  buttons.chest = true;
  MicFrequencies mic;
  mic.size = 3;
  for(int c = 0; c < MicFrequencies::numOfChannels; ++c)
    mic.channels[static_cast<std::size_t>(c)] = {c + 0.25, c + 0.5, c + 0.75};
  LedRequest leds;
  leds.colors[5].blue = 0.5f;
  AudioPredictionRepresentation prediction;
  prediction.prediction = 2;
  RobotPercept robots;
  robots.pos.emplace_back(1.0, 2.0, 1, Vector2<>(3.0, 4.0), 0);

  // A microphone image that claims more values than it carries: refused, and
  // the next, complete one is taken.
  std::string lying = imageOf(mic);
  const int claimed = 1000;
  std::memcpy(&lying[0], &claimed, sizeof(claimed));

  const std::map<std::string, Representation*> records = {
    {"ButtonState", &buttons}, {"MicFrequencies", &mic}, {"LedRequest", &leds},
    {"AudioPredictionRepresentation", &prediction}, {"RobotPercept", &robots}};
  std::set<std::string> requests;
  std::thread program([&] {
    ASSERT_TRUE(other.accept());
    // The agent asks for each record when its update first needs it.
    for(int i = 0; i < 5; ++i)
    {
      const std::string name = other.receiveRequest();
      requests.insert(name);
      const auto found = records.find(name);
      Representation* record = found == records.end() ? nullptr : found->second;
      ASSERT_NE(record, nullptr) << name;
      if(record == &mic)
      {
        other.send(message(0, name, &lying));
        std::this_thread::sleep_for(50ms);
      }
      const std::string image = imageOf(*record);
      other.send(message(0, name, &image));
    }
  });
  const std::string output = testsupport::ModuleHarness::captureOutput([&] { harness.runCycles(1, "debug"); });
  program.join();

  EXPECT_EQ(requests, (std::set<std::string>{"ButtonState", "MicFrequencies", "LedRequest",
                                             "AudioPredictionRepresentation", "RobotPercept"}));
  EXPECT_NE(output.find("MicFrequencies: refused size 1000: 96 bytes of values received, 32000 needed.\n"),
            std::string::npos)
    << output;
  EXPECT_NE(output.find("WARNING: Representation MicFrequencies received with different size!"), std::string::npos)
    << output;
  const DeviceRecordsReader& reader = *harness.module<DeviceRecordsReader>();
  EXPECT_TRUE(reader.chest);
  EXPECT_EQ(reader.micSize, 3);
  EXPECT_EQ(reader.mic, (std::vector<double>{2.25, 2.5, 2.75}));
  EXPECT_EQ(reader.ledBlue, 0.5f);
  EXPECT_EQ(reader.prediction, 2);
  EXPECT_EQ(reader.robots, 1u);
}
