/*
 * Assembles a standard message from the robot's current beliefs and sends it as one datagram.
 * execute() runs every cycle to track ball sightings and advance the shared count, and calls
 * send() when a message is due. send() relies on its order: fillStandardFields() zeroes
 * numOfDataBytes, buildDataArea() then yields the real length, the status record may extend it,
 * and only after that is the wire size taken.
 */
#include "modules/teamcom/SPLTeamComSend.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/communication/NetExceptions.h"
#include "modules/teamcom/SPLFrameCursor.h"
#include "framework/Logging.h"

std::atomic<int> SPLTeamComSend::cycleCounter{0};

namespace
{
constexpr float mmPerM = 1000.f;
constexpr int standardWalkSpeed = 150;   // mm/s, what the robot manages on average
constexpr int standardKickDistance = 3000; // mm, the longest kick
} // namespace

namespace
{
// Read at init (shared with the receiver).
const ConfigKeyDeclaration splKeys("SPLTeamCom",
                                   {"port", "useMulticast", "multicastGroup", "broadcastAddress", "sendingActive"});
} // namespace

SPLTeamComSend::SPLTeamComSend() : frame(SPLFrameCursor::frameCapacity) {}

void SPLTeamComSend::init()
{
  Config spl("SPLTeamCom");
  // Must match the receiver's calculation: with the default port, team 5 uses 23800 + 5 = 23805.
  const int port = spl.getInt("port", 23800) + getPlayerInfo()->teamNumber;
  const bool useMulticast = spl.getBool("useMulticast", true);
  // The key is kept in a variable so that the log line below names the setting that was really
  // used.
  const char* key = useMulticast ? "multicastGroup" : "broadcastAddress";
  const std::string address =
    useMulticast ? spl.getString(key, "236.0.0.1") : spl.getString(key, "192.168.0.255");
  sendingActive = spl.getBool("sendingActive", true);
  if(useMulticast)
    socket.setMulticastTTL(1); // team messages stay in the robots' own network
  else
    socket.setBroadcast(true);
  try
  {
    destination = std::make_unique<net::Addr>(port, address);
  }
  catch(const net::HostNotFound& e)
  {
    logging::info("SPLTeamComSend: cannot resolve SPLTeamCom.%s \"%s\" (%s); no team messages are sent\n", key,
                address.c_str(), e.what());
  }
  // A send that cannot proceed at once then fails instead of holding up the cycle.
  socket.setNonBlocking(true);
}

void SPLTeamComSend::execute()
{
  // Noted before the send below, so a ball seen in this very cycle is reported with age 0.
  if(getBallPercept()->updated)
  {
    lastBallTime = getFrameInfo()->timeMs;
    ballSeen = true;
  }
  // Counted before the conditions are tested, so cycles in which sending is not possible still
  // advance the rhythm.
  const int count = ++cycleCounter;
  // Player numbers outside 1..11 have no jersey and no place in the frame.
  const int unum = getPlayerInfo()->unum;
  if(unum >= 1 && unum <= TeamComFrame::maxSender && count % sendEveryCycles == 0 && sendingActive && destination)
    send();
}

void SPLTeamComSend::send()
{
  log << "sending message" << std::endl;
  fillStandardFields();
  const int dataBytes = buildDataArea();
  message.numOfDataBytes = static_cast<std::uint16_t>(dataBytes);
  const RCMData* status = getRCMData();
  // The frame's own count, already stored in the data area, stays without the record. The receiver
  // recognises the appended record by numOfDataBytes being exactly RCMRecord::size larger.
  if(status && dataBytes <= StandardMessage::maxDataBytes - RCMRecord::size)
  {
    std::memcpy(message.data + dataBytes, status->bytes, RCMRecord::size);
    message.numOfDataBytes = static_cast<std::uint16_t>(dataBytes + RCMRecord::size);
  }
  const int length = message.wireSize();
  log << "SPL standard message length: " << length << std::endl;
  // A failed send is only logged; the message is not repeated, and a later due cycle builds a
  // fresh one.
  if(socket.send(&message, static_cast<std::size_t>(length), *destination, 0, net::Socket::SINGLE_ATTEMPT) < 1)
    logging::info("send FAILED!!!\n");
}

void SPLTeamComSend::fillStandardFields()
{
  const PlayerInfo& playerInfo = *getPlayerInfo();
  const Pose2D& pose = getLocalRobotPose()->pose;
  // The index is in range because execute() calls send() only for player numbers from 1 to
  // maxSender.
  message.playerNum = static_cast<std::uint8_t>(playerInfo.unumMapping[static_cast<std::size_t>(playerInfo.unum)]);
  message.teamNum = static_cast<std::uint8_t>(playerInfo.teamNumber);
  message.fallen = getFallState()->fallen ? 1 : 0;
  // Lengths go out in millimetres, so 1.25 m becomes 1250, and SPLMessageReader divides by 1000
  // again. The rotation is sent unscaled.
  message.pose[0] = static_cast<float>(pose.translation.x) * mmPerM;
  message.pose[1] = static_cast<float>(pose.translation.y) * mmPerM;
  message.pose[2] = static_cast<float>(pose.rotation);

  // A skill replaces at most one of the two targets; during a kick, walkingTo stays at the own
  // position.
  Vector2<> walkingTo = pose.translation;
  Vector2<> shootingTo = pose.translation;
  if(const SkillRequest* skill = getSkillRequest())
  {
    if(skill->skill == SkillRequest::moveToPos)
      walkingTo = skill->moveToRequest.target.translation;
    else if(skill->skill == SkillRequest::kick3 || skill->skill == SkillRequest::kick4)
      shootingTo = skill->kickTarget.translation;
  }
  message.walkingTo[0] = static_cast<float>(walkingTo.x) * mmPerM;
  message.walkingTo[1] = static_cast<float>(walkingTo.y) * mmPerM;
  message.shootingTo[0] = static_cast<float>(shootingTo.x) * mmPerM;
  message.shootingTo[1] = static_cast<float>(shootingTo.y) * mmPerM;

  // Before the first sighting there is no ball to report.
  message.ballAge = ballSeen ? static_cast<float>(getFrameInfo()->timeMs - lastBallTime) : -1.f;
  // Filled in even when ballAge is -1, since SPLMessageReader ignores the ball of a message with a
  // negative age.
  const LocalBallPos& ball = *getLocalBallPos();
  message.ball[0] = static_cast<float>(ball.relativePos.x) * mmPerM;
  message.ball[1] = static_cast<float>(ball.relativePos.y) * mmPerM;
  message.ballVel[0] = static_cast<float>(ball.velocity.x) * mmPerM;
  message.ballVel[1] = static_cast<float>(ball.velocity.y) * mmPerM;

  const int role = getPlayerRole()->roleInt;
  message.intention = role == PlayerRole::goalie ? 1 : role == PlayerRole::striker ? 3 : 0;
  // Scaled to percent and clamped before the cast to a byte, which could not hold larger values:
  // 0.876 gives 87 and 1.2 gives 100.
  const double confidence = 100.0 * getLocalRobotPose()->confidence;
  // Written as "not below 0" so that a confidence that is not a number gives 0.
  message.currentPositionConfidence =
    static_cast<std::uint8_t>(!(confidence > 0.0) ? 0 : confidence > 100.0 ? 100 : static_cast<int>(confidence));
  message.currentSideConfidence = 100;
  message.averageWalkSpeed = standardWalkSpeed;
  message.maxKickDistance = standardKickDistance;
  message.numOfDataBytes = 0;
}

int SPLTeamComSend::buildDataArea()
{
  // Cleared every time, so no byte of an earlier, longer message goes out again.
  std::memset(message.data, 0, sizeof(message.data));
  std::memset(message.tail, 0, sizeof(message.tail));
  SPLFrameCursor cursor(message.data, 8 * StandardMessage::maxDataBytes);
  const PlayerInfo& playerInfo = *getPlayerInfo();
  frame.write(cursor, *getFieldDimensions(), playerInfo.unum, playerInfo.teamInt == 0,
              getLocalRobotPose()->pose.translation, getTeamComDataOut()->chunks, log);
  // Rounds the bit position up to whole bytes: 40 bits give 39 / 8 + 1 = 5, and 41 bits give 6.
  // The cursor starts behind the count, so even an empty frame gives 4.
  const std::int32_t bytes = (cursor.position() - 1) / 8 + 1;
  // Written last because the length is known only after the frame; the cursor left these four
  // bytes free.
  std::memcpy(message.data, &bytes, sizeof(bytes));
  return bytes;
}

MAKE_MODULE(SPLTeamComSend)
