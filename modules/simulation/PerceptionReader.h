#pragma once

#include <cstddef>
#include <string>

#include "modules/simulation/PerceptionHandler.h"
#include "modules/simulation/PerceptionScanner.h"

// Reads one perception message of the simulation server with the generated
// scanner (PerceptionScanner.l) and grammar (PerceptionGrammar.y) and calls one
// PerceptionHandler callback per recognised perception.
//
// A message is read first with whole items (the scanner makes one token of
// each of the commonest items) by the parser built for them. Only when that
// parser stops short, at an error or at an item written in an unusual way, is
// the message read again token by token by the LALR(1) parser, which reports
// the error and recovers where the grammar says so; the callbacks the first
// reading ran are not repeated.
//
// Every reader owns its own scanner and word buffers, so readers are
// independent of each other; one reader runs one parse at a time. After the
// first messages nothing is allocated per message: the scanner's input buffer
// and the parser stack (up to 200 entries on the call stack) are reused.
//
// An item named by a word that is no keyword (a server fork's "(k left)",
// say) is skipped with everything inside it among the perceptions, the
// game-state items and the seen objects; no callback and no error for it.
//
// A syntax error is printed on standard output as
// "Parser error: <message> \n Msg_Excerpt: <excerpt> \n"; the callbacks that ran
// before the error keep their effect.
class PerceptionReader
{
public:
  // Longest word passed on; longer words are cut.
  static constexpr std::size_t maxWordLength = 512;

  PerceptionReader();
  ~PerceptionReader();
  PerceptionReader(const PerceptionReader&) = delete;
  PerceptionReader& operator=(const PerceptionReader&) = delete;

  // Parses one message; true when the whole text was a valid message. Callers
  // in the agent treat both outcomes alike (the message counts as parsed).
  bool parseMessage(const std::string& text, PerceptionHandler& handler);
  bool parseMessage(const char* text, std::size_t length, PerceptionHandler& handler);

  // --- Used by the generated scanner and grammar only. ---
  // The receiver of the next callback: the message's handler, or one that
  // ignores it when the first reading has delivered it already.
  PerceptionHandler& handler()
  {
    ++callbacks;
    return callbacks > skippedCallbacks ? *currentHandler : ignoring;
  }
  // False while reading with whole items: that reading ends silently at the
  // first error.
  bool reportsErrors() const { return !wholeItems; }
  // Most parser stack entries of a reading. A whole item takes at most 15
  // entries token by token, where it takes one, so a message deep enough to
  // exhaust the token-by-token stack exhausts the one with whole items, too,
  // and the token-by-token reading reports it.
  long stackLimit() const { return wholeItems ? 600 : 10000; }
  void* scanner() { return scannerState; }
  // Copies the next piece of the message into the scanner's buffer.
  std::size_t readInput(char* buffer, std::size_t maxLength);
  // Called for every matched text, skipped blanks included. A token may
  // start with the one space the scanner takes along with it.
  void advance(const char* matched, std::size_t length)
  {
    tokenStart = consumed + (matched[0] == ' ');
    consumed += length;
  }
  void reachedEnd() { atEnd = true; }
  // Copies a word into the next of the two word buffers (cut to maxWordLength)
  // and returns it. The grammar never needs more than two words at once.
  const char* storeWord(const char* word, std::size_t length);
  // Room for the parts of a seen robot read whole; like the word buffers, two
  // in turn.
  static constexpr int maxRobotParts = 5;
  PerceptionValue::Part* nextRobotParts()
  {
    nextParts ^= 1;
    return robotParts[nextParts];
  }
  // Prints a parser error with the excerpt around the current token.
  void reportError(const char* message);

private:
  // Starts a reading of the current text.
  void start(PerceptionHandler& messageHandler, bool withWholeItems);

  void* scannerState = nullptr;
  PerceptionHandler* currentHandler = nullptr;

  // The message of the current parse.
  const char* text = nullptr;
  std::size_t textLength = 0;
  std::size_t inputPosition = 0; // how much the scanner has read
  std::size_t consumed = 0;      // end of the last matched text
  std::size_t tokenStart = 0;    // start of the last matched text
  bool atEnd = false;            // the scanner has reported the end of the text
  bool wholeItems = false;       // the current reading is the one with whole items
  unsigned callbacks = 0;        // callbacks of the current reading so far
  unsigned skippedCallbacks = 0; // the first callbacks of the current reading go to ignoring
  PerceptionHandler ignoring;    // does nothing on any callback

  char words[2][maxWordLength + 1] = {};
  PerceptionValue::Part robotParts[2][maxRobotParts] = {};
  int nextParts = 0;
  int nextWord = 0; // alternates across parses as well
};
