#pragma once

#include <cstddef>
#include <string>

// Word i (counted from 0) of a debug command line. Words are separated by runs
// of spaces; a double quote toggles quoting and is dropped, and spaces inside
// quotes belong to the word. Tabs and newlines are ordinary characters. Empty
// when the line has fewer words.
std::string getWord(const std::string& line, int index);

// Offset of the first character of word `index` (behind its opening quote when
// the word starts quoted); the length of the line when it has fewer words.
int getWordStart(const std::string& line, int index);

// Turns the byte stream of one debug client into command lines. TCP delivers
// bytes, not commands: two commands may arrive in one receive and one command
// may be split over several, so bytes are kept until their "\n" arrives. A
// zero byte anywhere asks for binary replies; it is taken out of the stream
// (it never becomes part of a command). A trailing "\r" (telnet-style line
// ends) is dropped and empty lines are skipped. A line longer than
// `maxLineLength` is discarded up to its "\n" rather than buffered without
// bound.
class DebugCommandReader
{
public:
  explicit DebugCommandReader(std::size_t maxLineLength = 10485759);

  void append(const char* data, std::size_t size);

  // Next complete command line, without its "\n"; false when none is complete.
  bool nextLine(std::string& line);

  // True once after a zero byte was received.
  bool takeBinarySwitch();

  // True once after an overlong line was discarded.
  bool takeOverflow();

  // Bytes of an incomplete line held back.
  std::size_t pendingBytes() const { return buffer.size() - start; }

private:
  std::size_t maxLineLength;
  std::string buffer;       // received bytes; [start, end) not yet returned
  std::size_t start = 0;
  std::size_t scanned = 0;  // bytes of [start, ...) known to hold no "\n"
  std::size_t currentLineLength = 0; // bytes behind the last "\n"
  bool discarding = false;  // skipping the rest of an overlong line
  bool binarySwitch = false;
  bool overflow = false;
};
