#include "modules/simulation/PerceptionReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/PerceptionScanner.h"
#include "framework/Logging.h"

// The generated parsers (PerceptionGrammar.y): token by token, and with whole items.
int perceptionparse(PerceptionReader& reader);
int perceptionWholeparse(PerceptionReader& reader);

namespace
{
// Characters shown before the offending token in an error report.
constexpr std::size_t excerptContext = 30;

// Passes on the callbacks after the first few, which a first reading of the
// message has already delivered.
class SkippingHandler : public PerceptionHandler
{
public:
  SkippingHandler(PerceptionHandler& target, unsigned skip) : target(target), skip(skip) {}

  void timeMsg(float now) override
  {
    if(passes())
      target.timeMsg(now);
  }
  void unumData(int unum, const char* side) override
  {
    if(passes())
      target.unumData(unum, side);
  }
  void timePlayMode(double gameTime, const char* playMode) override
  {
    if(passes())
      target.timePlayMode(gameTime, playMode);
  }
  void hearMsg(const char* team, float time, float direction, const char* text, bool self) override
  {
    if(passes())
      target.hearMsg(team, time, direction, text, self);
  }
  void gyroMsg(float x, float y, float z) override
  {
    if(passes())
      target.gyroMsg(x, y, z);
  }
  void accMsg(float x, float y, float z) override
  {
    if(passes())
      target.accMsg(x, y, z);
  }
  void hingeJoint(const char* name, float angle) override
  {
    if(passes())
      target.hingeJoint(name, angle);
  }
  void forceMsg(const char* name, float cx, float cy, float cz, float fx, float fy, float fz) override
  {
    if(passes())
      target.forceMsg(name, cx, cy, cz, fx, fy, fz);
  }
  void staticObj(const char* name, float distance, float horizontal, float vertical) override
  {
    if(passes())
      target.staticObj(name, distance, horizontal, vertical);
  }
  void lineObj(float d1, float h1, float v1, float d2, float h2, float v2) override
  {
    if(passes())
      target.lineObj(d1, h1, v1, d2, h2, v2);
  }
  void robotPart(int kind, float distance, float horizontal, float vertical) override
  {
    if(passes())
      target.robotPart(kind, distance, horizontal, vertical);
  }
  void playerObj(const char* team, float id) override
  {
    if(passes())
      target.playerObj(team, id);
  }
  void ballObj(float distance, float horizontal, float vertical) override
  {
    if(passes())
      target.ballObj(distance, horizontal, vertical);
  }
  void groundtruthBall(float x, float y, float z) override
  {
    if(passes())
      target.groundtruthBall(x, y, z);
  }
  void groundtruthMyself(float x, float y, float heading, float upX, float upY, float upZ, float height,
                         float forwardX, float forwardY, float forwardZ) override
  {
    if(passes())
      target.groundtruthMyself(x, y, heading, upX, upY, upZ, height, forwardX, forwardY, forwardZ);
  }
  void groundtruthPlayer(const char* team, float id, float x, float y, float heading) override
  {
    if(passes())
      target.groundtruthPlayer(team, id, x, y, heading);
  }

private:
  bool passes()
  {
    if(skip == 0)
      return true;
    --skip;
    return false;
  }

  PerceptionHandler& target;
  unsigned skip;
};
} // namespace

PerceptionReader::PerceptionReader()
{
  scannerState = perceptionScannerCreate(this);
  if(!scannerState)
  {
    // Same end as the scanner's own fatal errors: nothing can be read without it.
    logging::error("PerceptionReader: out of memory for the scanner\n");
    std::exit(2);
  }
}

PerceptionReader::~PerceptionReader()
{
  perceptionScannerDestroy(scannerState);
}

bool PerceptionReader::parseMessage(const std::string& message, PerceptionHandler& messageHandler)
{
  return parseMessage(message.data(), message.size(), messageHandler);
}

bool PerceptionReader::parseMessage(const char* message, std::size_t length, PerceptionHandler& messageHandler)
{
  text = message;
  textLength = length;
  start(messageHandler, true);
  bool accepted = perceptionWholeparse(*this) == 0;
  if(!accepted)
  {
    SkippingHandler laterCallbacks(messageHandler, callbacks);
    start(laterCallbacks, false);
    accepted = perceptionparse(*this) == 0;
  }
  currentHandler = nullptr;
  text = nullptr;
  textLength = 0;
  return accepted;
}

void PerceptionReader::start(PerceptionHandler& messageHandler, bool withWholeItems)
{
  std::memset(words, 0, sizeof(words));
  currentHandler = &messageHandler;
  inputPosition = 0;
  consumed = 0;
  tokenStart = 0;
  atEnd = false;
  wholeItems = withWholeItems;
  callbacks = 0;
  perceptionScannerRestart(scannerState, withWholeItems);
}

std::size_t PerceptionReader::readInput(char* buffer, std::size_t maxLength)
{
  const std::size_t length = std::min(maxLength, textLength - inputPosition);
  if(length > 0)
    std::memcpy(buffer, text + inputPosition, length);
  inputPosition += length;
  return length;
}

const char* PerceptionReader::storeWord(const char* word, std::size_t length)
{
  char* target = words[nextWord];
  nextWord ^= 1;
  if(length > maxWordLength)
    length = maxWordLength;
  std::memcpy(target, word, length);
  target[length] = 0;
  return target;
}

void PerceptionReader::reportError(const char* message)
{
  // The excerpt ends with the token at which the error was found and shows up
  // to 30 characters before it; at the end of the text, its last 30 characters.
  std::size_t begin = 0;
  std::size_t end = 0;
  if(atEnd)
  {
    end = textLength;
    begin = textLength > excerptContext ? textLength - excerptContext : 0;
  }
  else
  {
    end = consumed;
    begin = tokenStart > excerptContext ? tokenStart - excerptContext : 0;
  }
  logging::info("%s", "Parser error: ");
  logging::info("%s", message);
  logging::info("%s", " \n Msg_Excerpt: ");
  std::fwrite(text + begin, 1, end - begin, stdout);
  logging::info("%s", " \n");
}
