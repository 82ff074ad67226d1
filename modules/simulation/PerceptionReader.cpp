#include "modules/simulation/PerceptionReader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/simulation/PerceptionScanner.h"
#include "framework/Logging.h"
#include "framework/StopFlag.h"

// The generated parsers (PerceptionGrammar.y): token by token, and with whole items.
int perceptionparse(PerceptionReader& reader);
int perceptionWholeparse(PerceptionReader& reader);

namespace
{
// Characters shown before the offending token in an error report.
constexpr std::size_t excerptContext = 30;
} // namespace

PerceptionReader::PerceptionReader()
{
  scannerState = perceptionScannerCreate(this);
  if(!scannerState)
  {
    // Nothing can be read without it: the run stops with the status of the
    // scanner's own fatal errors, and every message is refused meanwhile.
    logging::error("PerceptionReader: out of memory for the scanner\n");
    stopWithStatus(2);
  }
}

PerceptionReader::~PerceptionReader()
{
  if(scannerState)
    perceptionScannerDestroy(scannerState);
}

bool PerceptionReader::parseMessage(const std::string& message, PerceptionHandler& messageHandler)
{
  return parseMessage(message.data(), message.size(), messageHandler);
}

bool PerceptionReader::parseMessage(const char* message, std::size_t length, PerceptionHandler& messageHandler)
{
  if(!scannerState)
    return false;
  text = message;
  textLength = length;
  bool accepted = false;
  try
  {
    start(messageHandler, true);
    accepted = perceptionWholeparse(*this) == 0;
    if(!accepted)
    {
      const unsigned delivered = callbacks;
      start(messageHandler, false);
      skippedCallbacks = delivered;
      accepted = perceptionparse(*this) == 0;
    }
  }
  catch(const PerceptionScannerError& failure)
  {
    // The scanner's state is unknown after its own failure: it is dropped and
    // every later message refused, as without a scanner at all.
    logging::error("%s\n", failure.what());
    stopWithStatus(2);
    perceptionScannerDestroy(scannerState);
    scannerState = nullptr;
    accepted = false;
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
  skippedCallbacks = 0;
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
  logging::info("%.*s", static_cast<int>(end - begin), text + begin);
  logging::info("%s", " \n");
}
