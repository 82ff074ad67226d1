#include "modules/teamcom/TeamComSend.h"

#include <cstdlib>

TeamComSend::TeamComSend() : frame(codec.capacity()) {}

void TeamComSend::init()
{
  log << "max message size: " << codec.capacity() << std::endl;
}

bool TeamComSend::ownNumberValid() const
{
  const int own = getPlayerInfo()->unum;
  return own >= 1 && own <= TeamComFrame::maxSender;
}

std::uint64_t TeamComSend::now() const
{
  // A negative time before the first server message wraps to a large number
  // as the turn rules' unsigned arithmetic expects.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(getFrameInfo()->timeMs));
}

void TeamComSend::execute()
{
  const TeamComInfo& info = *getTeamComInfo();
  if(info.received)
    onMessageHeard(info.sender);
}

void TeamComSend::onMessageHeard(int sender)
{
  if(sender < 0 || sender >= numOfSenders)
    return;
  const std::uint64_t time = now();
  lastHeard[sender] = time;
  lastSender = sender;
  if(!ownNumberValid())
    return;

  // The nearest lower number heard within the time-out, counted cyclically;
  // the own number when nobody else was heard. Eleven steps reach the own
  // number from any start.
  const int own = getPlayerInfo()->unum;
  predecessor = own - 1 <= 0 ? TeamComFrame::maxSender : own - 1;
  for(int step = 0; step < TeamComFrame::maxSender; ++step)
  {
    if(time - lastHeard[predecessor] <= speakTimeout || predecessor == own)
      break;
    predecessor = predecessor - 1 <= 0 ? TeamComFrame::maxSender : predecessor - 1;
  }
}

void TeamComSend::update(SayMessage& sayMessage)
{
  sayMessage.active = false;
  if(!ownNumberValid())
    return;
  const int own = getPlayerInfo()->unum;

  bool speak = false;
  if(lastSender == predecessor && (own == predecessor + 1 || (std::rand() & 7) != 0))
    speak = true;
  else if(now() - lastHeard[predecessor] > speakTimeout)
    speak = true;
  if(!speak)
    return;

  lastSender = -1;
  codec.reset();
  buildMessage();
  codec.encode(sayMessage.message);
  sayMessage.active = true;
  log << "sending message" << std::endl;
}

void TeamComSend::buildMessage()
{
  const PlayerInfo& playerInfo = *getPlayerInfo();
  frame.write(codec, *getFieldDimensions(), playerInfo.unum, playerInfo.teamInt == 0,
              getRobotPose()->pose.translation, getTeamComDataOut()->chunks, log);
}

MAKE_MODULE(TeamComSend)
