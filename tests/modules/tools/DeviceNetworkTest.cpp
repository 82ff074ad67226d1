// The device records reach the program from another one through "network"
// lines; here the other program is played by the test on a loopback port.

#include "framework/Module.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/LedRequest.h"
#include "modules/tools/representations/MicFrequencies.h"
#include "modules/tools/representations/RobotPercept.h"
#include "support/ModuleHarness.h"
#include "support/NetworkPeer.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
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

using namespace std::chrono_literals;
using testsupport::imageOf;
using testsupport::networkMessage;

TEST(DeviceNetwork, DeviceRecordsArriveThroughNetworkLines)
{
  testsupport::NetworkPeer other;
  testsupport::ModuleHarness harness("[debug]\n"
                                     "network ButtonState\n"
                                     "network MicFrequencies\n"
                                     "network LedRequest\n"
                                     "network AudioPredictionRepresentation\n"
                                     "network RobotPercept\n"
                                     "DeviceRecordsReader\n");
  harness.writeFile("config/NetworkModule.cfg",
                    "localPort=0\nremoteHost=127.0.0.1\nremotePort=" + std::to_string(other.port()) + "\n");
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
        ASSERT_TRUE(other.sendBytes(networkMessage(0, name, &lying)));
        // A record keeps only its newest image: give the agent time to read
        // and refuse this one before the complete one replaces it, also on a
        // busy machine.
        std::this_thread::sleep_for(500ms);
      }
      const std::string image = imageOf(*record);
      ASSERT_TRUE(other.sendBytes(networkMessage(0, name, &image)));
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
