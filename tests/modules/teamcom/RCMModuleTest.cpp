// The robot status broadcast: the record it publishes every cycle and the
// datagrams it sends once per interval to a loopback port.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "modules/behavior2/representations/PlayerRole.h"
#include "modules/simulation/representations/JointData.h"
#include "modules/teamcom/representations/BatteryInfo.h"
#include "modules/teamcom/representations/RCMData.h"
#include "modules/teamcom/representations/TeamComInfo.h"
#include "support/ModuleHarness.h"
#include "TeamComFeed.h"
#include "UdpPeer.h"

using testsupport::ModuleHarness;

namespace
{
// Tests set the inputs, run single cycles at chosen times with cycleAt(), then compare the
// published record and, where sending matters, the datagrams that reach peer.
class StatusBroadcast : public ::testing::Test
{
protected:
  void start(bool withBattery = false)
  {
    harness.reset();
    harness = std::make_unique<ModuleHarness>("[main]\nRCMModule RCMData\n");
    feedTeamCom<FrameInfo, PlayerInfo, PlayerRole, Gamestate, JointData, TeamComInfo>(*harness);
    // Without this the module runs with no battery state, which is a case of its own in the
    // Battery test.
    if(withBattery)
      harness->set<BatteryInfo>();
    // Directs the datagrams to the port peer listens on. Written before init() so that the module
    // finds it.
    harness->writeFile("config/RCMModule.cfg",
                       "useMulticast=false\nbroadcastAddress=127.0.0.1\nport=" + std::to_string(peer.port()) + "\n");
    // cycleAt() recognises a sent datagram by its log line, so logging has to be on.
    harness->enableLog(true);
    ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness->init()); });
  }

  void setJointValue(int joint, float value)
  {
    // Copies the bits of the float unchanged; an assignment could convert the value to the
    // member's type.
    std::memcpy(&harness->fed<JointData>().joints[joint].reserved1, &value, sizeof(value));
  }

  // One cycle at `timeMs`; true when it sent a datagram.
  bool cycleAt(int timeMs)
  {
    // Sets the time outright, so tests can jump ahead or run two cycles at the same time.
    setTime(*harness, timeMs);
    const std::string log = ModuleHarness::captureOutput([&] { harness->runCycles(1); });
    return log.find("[RCMModule] send bytes: 20\n") != std::string::npos;
  }

  std::uint8_t byte(int i) { return harness->get<RCMData>()->bytes[i]; }
  // Bytes 13 and 15 hold signed values: 169 reads as -87.
  int signedByte(int i) { return static_cast<std::int8_t>(byte(i)); }

  // Declared before harness and so destroyed after it: the receiving end outlasts the module that
  // sends to it.
  UdpPeer peer;
  std::unique_ptr<ModuleHarness> harness;
};
} // namespace

TEST_F(StatusBroadcast, OneRecordPerIntervalWithTheRobotsState)
{
  start();
  harness->fed<PlayerInfo>().unum = 3;
  harness->fed<PlayerInfo>().teamInt = 1;
  harness->fed<PlayerInfo>().teamNumber = 7;
  harness->fed<PlayerInfo>().unumMapping[3] = 13;
  harness->fed<Gamestate>().playmodeInt = ownKickOff;
  harness->fed<PlayerInfo>().penalized = true;
  harness->fed<PlayerRole>().roleInt = 2;
  harness->fed<Gamestate>().gameControllerRunning = true;
  setJointValue(5, 12.9f);

  std::vector<int> sendTimes;
  // The interval of 1000 ms counts from the first cycle at 20 ms, which itself sends nothing.
  for(int t = 20; t <= 2100; t += 20)
    if(cycleAt(t))
      sendTimes.push_back(t);
  // init ran in the cycle at 20 ms.
  EXPECT_EQ(sendTimes, (std::vector<int>{1020, 2020}));

  const auto datagrams = peer.collect(300);
  ASSERT_EQ(datagrams.size(), 2u);
  const std::vector<unsigned char>& d = datagrams[0];
  ASSERT_EQ(d.size(), 20u);
  std::int32_t first = 0;
  std::memcpy(&first, d.data(), 4);
  EXPECT_EQ(first, 1);
  const std::vector<int> expected = {3, 1, 7, ownKickOff, 1, 2, 1, 0, 0, 0, 5, 12, 13, 0, 0, 0};
  for(std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(d[4 + i], expected[i]) << "byte " << 4 + i;
  // The first datagram still equals the record published at 2100 ms, because the inputs are
  // constant and the record holds no time or counter.
  EXPECT_EQ(std::memcmp(d.data(), harness->get<RCMData>()->bytes, 20), 0);
}

TEST_F(StatusBroadcast, WithoutPlayerNumberPublishedButNotSent)
{
  start();
  harness->fed<PlayerInfo>().unum = 0;
  // Runs past two intervals, so both moments at which a numbered robot would send are covered.
  for(int t = 0; t <= 2100; t += 20)
    EXPECT_FALSE(cycleAt(t)) << t;
  EXPECT_EQ(byte(4), 0);
  std::int32_t first = 0;
  std::memcpy(&first, harness->get<RCMData>()->bytes, 4);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(peer.collect(50).empty());
}

TEST_F(StatusBroadcast, ATeammateCountsAsHeardFor3999Ms)
{
  start();
  harness->fed<PlayerInfo>().unum = 3;
  cycleAt(500);
  EXPECT_EQ(byte(11), 0);
  harness->fed<TeamComInfo>().received = true;
  harness->fed<TeamComInfo>().sender = 3; // its own message
  cycleAt(1000);
  EXPECT_EQ(byte(11), 0);
  harness->fed<TeamComInfo>().sender = 5;
  // Same time as the cycle before; only the sender differs. From here the age counts from 1000 ms.
  cycleAt(1000);
  EXPECT_EQ(byte(11), 1);
  // A message still marked as received would renew the time in each cycle. At 4999 the age is 3999
  // ms, at 5000 it is 4000 and the teammate no longer counts.
  harness->fed<TeamComInfo>().received = false;
  cycleAt(4999);
  EXPECT_EQ(byte(11), 1);
  cycleAt(5000);
  EXPECT_EQ(byte(11), 0);
}

TEST_F(StatusBroadcast, Battery)
{
  struct Case
  {
    float charge;
    bool charging, acpower;
    int expected;
  };
  // Charge is sent in percent, negative while charging, and limited to 127 either way: 5.0 would
  // be 500. External power without charging gives 127, but charging takes precedence over it, as
  // -50 shows. Not a number becomes 0.
  for(const Case& c : {Case{0.874f, false, false, 87}, Case{0.874f, true, false, -87}, Case{0.874f, false, true, 127},
                       Case{0.5f, true, true, -50}, Case{5.f, false, false, 127}, Case{5.f, true, false, -127},
                       Case{std::numeric_limits<float>::quiet_NaN(), false, false, 0}})
  {
    start(true);
    harness->fed<BatteryInfo>().charge = c.charge;
    harness->fed<BatteryInfo>().charging = c.charging;
    harness->fed<BatteryInfo>().acpower = c.acpower;
    cycleAt(20);
    EXPECT_EQ(signedByte(13), c.expected) << c.charge << " " << c.charging << " " << c.acpower;
  }
  start(false);
  cycleAt(20);
  EXPECT_EQ(byte(13), 0) << "no battery state known";
}

TEST_F(StatusBroadcast, LargestJointValue)
{
  struct Case
  {
    std::vector<std::pair<int, float>> values;
    int index, value;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The running maximum is kept as a whole number: after 40.7 it is 40, so 40.2 at joint 10 still
  // exceeds it, while an equal 40.0 does not. It starts at 0, which leaves negative values out,
  // and not a number never compares greater. Joint 21 is the last one looked at; 300 is limited to
  // 127.
  for(const Case& c : {Case{{{3, 40.7f}, {10, 40.2f}}, 10, 40}, Case{{{3, 40.f}, {10, 40.f}}, 3, 40},
                       Case{{{3, -5.f}}, 0, 0}, Case{{{2, nan}, {4, 300.f}}, 4, 127},
                       Case{{{21, 0.5f}}, 21, 0}, Case{{{22, 50.f}}, 0, 0}})
  {
    // A new harness per case, so joint values of the previous case do not take part.
    start();
    for(const auto& [joint, value] : c.values)
      setJointValue(joint, value);
    cycleAt(20);
    EXPECT_EQ(byte(14), c.index) << c.values[0].first;
    EXPECT_EQ(signedByte(15), c.value) << c.values[0].first;
  }
}
