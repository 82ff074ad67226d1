/*
 * Fills a byte record with the robot's state on every execute() and sends it over UDP at a
 * configured interval, to a multicast group or a broadcast address. init() reads the configuration
 * and resolves the destination; without one nothing is sent, yet the record is still filled and
 * handed on by update(). Filling comes before sending, so a packet carries the values of its own
 * cycle.
 */
#include "modules/teamcom/RCMModule.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/communication/NetExceptions.h"
#include "framework/Logging.h"

namespace
{
// Offsets into the record; they start at 4 because the 32-bit version number takes bytes 0 to 3.
enum RecordByte : int
{
  playerByte = 4,
  sideByte = 5,
  teamByte = 6,
  playModeByte = 7,
  penalizedByte = 8,
  roleByte = 9,
  gameControllerByte = 10,
  heardByte = 11,
  reservedByte = 12,
  batteryByte = 13,
  jointIndexByte = 14,
  jointValueByte = 15,
  jerseyByte = 16
};

constexpr int numOfBodyJoints = 22;
constexpr int externalPower = 127; // battery byte while on external power

std::uint8_t low(int value)
{
  return static_cast<std::uint8_t>(value);
}

/** A signed byte: limited to -128..127. */
std::uint8_t signedByte(int value)
{
  return static_cast<std::uint8_t>(static_cast<std::int8_t>(value < -128 ? -128 : value > 127 ? 127 : value));
}

/** Truncated towards zero and limited to -128..127; the caller keeps values that are not numbers away. */
int truncatedToByteRange(double value)
{
  // The limits are tested before the cast, since converting a double outside the range of int is
  // undefined. 200.5 gives 127 and -3.9 gives -3.
  return value <= -128.0 ? -128 : value >= 127.0 ? 127 : static_cast<int>(value);
}
} // namespace

namespace
{
// Read at init.
const ConfigKeyDeclaration statusKeys("RCMModule", {"intervalMilliseconds", "port", "useMulticast", "multicastGroup",
                                                    "broadcastAddress"});
} // namespace

void RCMModule::init()
{
  intervalMs = config.getInt("intervalMilliseconds", 1000);
  const int port = config.getInt("port", 23501);
  const bool useMulticast = config.getBool("useMulticast", true);
  const char* key = useMulticast ? "multicastGroup" : "broadcastAddress";
  const std::string address =
    useMulticast ? config.getString(key, "235.0.0.2") : config.getString(key, "192.168.0.255");
  // Counting from here makes the first packet wait a full interval after init().
  lastSendTime = getFrameInfo()->timeMs;
  // With the clock at 0 this already counts as 10000 ms without hearing anyone.
  lastHeardTime = -10000;
  if(useMulticast)
    socket.setMulticastTTL(1); // the status stays in the robots' own network
  else
    socket.setBroadcast(true);
  try
  {
    // If the address does not resolve, destination stays null, which sendIfDue() takes as the sign
    // not to send.
    destination = std::make_unique<net::Addr>(port, address);
  }
  catch(const net::HostNotFound& e)
  {
    logging::info("RCMModule: cannot resolve RCMModule.%s \"%s\" (%s); no status is sent\n", key, address.c_str(),
                e.what());
  }
  socket.setNonBlocking(true);
}

void RCMModule::execute()
{
  fill();
  sendIfDue();
}

void RCMModule::fill()
{
  const PlayerInfo& playerInfo = *getPlayerInfo();
  const Gamestate& gamestate = *getGamestate();
  const std::int32_t version = 1;
  std::memcpy(record.bytes, &version, sizeof(version));
  std::uint8_t* bytes = record.bytes;
  bytes[playerByte] = low(playerInfo.unum);
  bytes[sideByte] = low(playerInfo.teamInt);
  bytes[teamByte] = low(playerInfo.teamNumber);
  bytes[playModeByte] = low(gamestate.playmodeInt);
  bytes[penalizedByte] = playerInfo.penalized ? 1 : 0;
  bytes[roleByte] = low(getPlayerRole()->roleInt);
  bytes[gameControllerByte] = gamestate.gameControllerRunning ? 1 : 0;
  // Guards the array index below; a player number outside the mapping gets jersey 0.
  const bool knownNumber = playerInfo.unum >= 0 && playerInfo.unum < PlayerInfo::numOfPlayerNumbers;
  bytes[jerseyByte] = knownNumber ? low(playerInfo.unumMapping[static_cast<std::size_t>(playerInfo.unum)]) : 0;

  const int now = getFrameInfo()->timeMs;
  const TeamComInfo& teamComInfo = *getTeamComInfo();
  // The robot's own messages do not count as hearing a teammate.
  if(teamComInfo.received && teamComInfo.sender != playerInfo.unum)
    lastHeardTime = now;
  // Unsigned subtraction avoids signed overflow and stays right when the clock wraps: 5000 minus
  // -10000 gives 15000.
  const std::uint32_t sinceHeard = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastHeardTime);
  bytes[heardByte] = sinceHeard <= static_cast<std::uint32_t>(heardWindowMs) ? 1 : 0;
  bytes[reservedByte] = 0;
  fillJoint();
  fillBattery();
}

void RCMModule::fillJoint()
{
  std::uint8_t* bytes = record.bytes;
  bytes[jointIndexByte] = 0;
  bytes[jointValueByte] = 0;
  const JointValues& joints = getJointData()->joints;
  // Looks for the largest joint value, starting from 0, so when none is above 0 both bytes stay 0.
  for(int i = 0; i < numOfBodyJoints; ++i)
  {
    // The fourth member of a joint entry carries a single-precision value here.
    float value = 0.f;
    std::memcpy(&value, &joints[i].reserved1, sizeof(value));
    // Compared with the truncated value already stored; not a number never compares greater.
    if(value > static_cast<float>(static_cast<std::int8_t>(bytes[jointValueByte])))
    {
      bytes[jointIndexByte] = low(i);
      bytes[jointValueByte] = signedByte(truncatedToByteRange(value));
    }
  }
}

void RCMModule::fillBattery()
{
  const BatteryInfo* battery = getBatteryInfo();
  if(!battery)
    return; // stays 0: no battery state known
  int percent = 0;
  const double charge = 100.0 * battery->charge;
  // A charge that is infinite or not a number leaves the percentage at 0.
  if(std::isfinite(charge))
    percent = truncatedToByteRange(charge);
  // Charging is tested first and so wins over external power: a charge of 0.5 gives 50 on battery,
  // -50 while charging, and 127 on external power without charging.
  if(battery->charging)
    percent = -percent; // negative while charging
  else if(battery->acpower)
    percent = externalPower;
  record.bytes[batteryByte] = signedByte(percent);
}

void RCMModule::sendIfDue()
{
  const int now = getFrameInfo()->timeMs;
  if(getPlayerInfo()->unum < 1 || !destination)
    return;
  if(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastSendTime) < static_cast<std::uint32_t>(intervalMs))
    return;
  const int result =
    socket.send(record.bytes, sizeof(record.bytes), *destination, 0, net::Socket::SINGLE_ATTEMPT);
  log << "send bytes: " << result << std::endl;
  // Set whatever the result, so a send that returns an error is not repeated until the next
  // interval.
  lastSendTime = now;
}

void RCMModule::update(RCMData& rcmData)
{
  // The cast limits the assignment to the RCMRecord part of the representation.
  static_cast<RCMRecord&>(rcmData) = record;
}

MAKE_MODULE(RCMModule)
