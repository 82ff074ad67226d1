#include "modules/simulation/SimSparkSend.h"

#include "common/communication/CommUnit.h"
#include "math/Common.h"
#include "modules/simulation/representations/RobotTypeBody.h"
#include "modules/simulation/representations/JointId.h"

#include <charconv>
#include <cmath>
#include <system_error>

const char* const SimSparkSend::effectorNames[numOfBodyEffectors] = {
  "(he1 ", "(he2 ", "(lle1 ", "(lle2 ", "(lle3 ", "(lle4 ", "(lle5 ", "(lle6 ", "(rle1 ", "(rle2 ", "(rle3 ",
  "(rle4 ", "(rle5 ", "(rle6 ", "(lae1 ", "(lae2 ", "(lae3 ", "(lae4 ", "(rae1 ", "(rae2 ", "(rae3 ", "(rae4 "};

const int SimSparkSend::effectorJoints[numOfBodyEffectors] = {0,  1,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                              19, 20, 21, 2,  3,  4,  5,  6,  7,  8,  9};

namespace
{
constexpr double degreesPerRadian = 57.29577951308232;
}

SimSparkSend::SimSparkSend()
{
  // 24 effectors of at most ~20 characters plus beam and a 20-character say.
  text.reserve(1024);
}

void SimSparkSend::appendNumber(double value)
{
  // The text of printf's "%g" (general form, 6 significant digits), which
  // to_chars produces exactly, without printf's locale and format parsing:
  // about 25 numbers go out every cycle.
  char number[32];
  const std::to_chars_result written =
      std::to_chars(number, number + sizeof(number), value, std::chars_format::general, 6);
  if(written.ec == std::errc())
    text.append(number, static_cast<std::size_t>(written.ptr - number));
}

void SimSparkSend::discardStaleInput(net::CommUnit& connection)
{
  while(connection.isOpen())
  {
    if(connection.receive(false).empty())
      break;
    log << "Received server message before sending response to previous message. Message descarded. Agent slow?"
        << std::endl;
  }
}

void SimSparkSend::execute()
{
  const SimsparkInfo* info = getSimsparkInfo();
  const JointRequestWithSpeeds* request = getJointRequestWithSpeeds();
  if(!info || !request || !info->connection)
    return; // the connection is lost for good; the stop flag ends the cycle loop

  text.clear();
  appendJointSpeeds(*request, RobotTypeBody::of(info->robotType).hasToes);
  appendSay();
  appendBeam();
  text += "(syn)";
  logNonFiniteSpeeds();

  // A new connection object may reuse the address of the one it replaced, so
  // the message counter, which starts again at every connect and otherwise
  // advances by one per cycle, tells a new connection as well.
  if(info->connection != lastConnection || info->messageCounter <= lastMessageCounter)
  {
    discardStaleInput(*info->connection);
    lastConnection = info->connection;
  }
  lastMessageCounter = info->messageCounter;
  info->connection->send(text);
  log << text << std::endl;
}

void SimSparkSend::appendJointSpeeds(const JointRequestWithSpeeds& request, bool hasToes)
{
  // A joint speed that is not finite would reach the server as "nan" or "inf";
  // such a joint is held (speed 0) and the joints are named in one log line.
  numOfNonFinite = 0;
  const auto appendEffector = [&](const char* name, int joint) {
    const float speed = static_cast<float>(request.joints[joint].speed * degreesPerRadian);
    text += name;
    if(std::isfinite(speed))
      appendNumber(speed);
    else
    {
      nonFinite[numOfNonFinite++] = name;
      text += '0';
    }
    text += ')';
  };
  for(int i = 0; i < numOfBodyEffectors; ++i)
    appendEffector(effectorNames[i], effectorJoints[i]);
  if(hasToes)
  {
    appendEffector("(lle7 ", lToePitch);
    appendEffector("(rle7 ", rToePitch);
  }
}

void SimSparkSend::appendSay()
{
  const SayMessage* say = getSayMessage();
  if(say && say->active)
  {
    text += "(say ";
    text += say->message;
    text += ')';
  }
}

void SimSparkSend::appendBeam()
{
  const BeamRequest* beam = getBeamRequest();
  if(!beam || !beam->active)
    return;
  const double angle = beam->pose.rotation / pi * 180.0;
  const double x = beam->pose.translation.x, y = beam->pose.translation.y;
  if(std::isfinite(x) && std::isfinite(y) && std::isfinite(angle))
  {
    text += "(beam ";
    appendNumber(x);
    text += ' ';
    appendNumber(y);
    text += ' ';
    appendNumber(angle);
    text += ')';
  }
  else
    log << "beam request with non-finite pose not sent" << std::endl;
}

void SimSparkSend::logNonFiniteSpeeds()
{
  if(numOfNonFinite == 0)
    return;
  log << "non-finite joint speed sent as 0:";
  for(int i = 0; i < numOfNonFinite; ++i)
  {
    log << ' ';
    // The effector name without its leading "(" and trailing space.
    for(const char* c = nonFinite[i] + 1; *c != ' '; ++c)
      log << *c;
  }
  log << std::endl;
}

MAKE_MODULE(SimSparkSend)
