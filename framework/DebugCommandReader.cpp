#include "framework/DebugCommandReader.h"

namespace
{
// Finds word `index`; returns its start offset (or the line length) and, when
// `word` is given, collects the word's characters without the quotes.
int findWord(const std::string& line, int index, std::string* word)
{
  const int length = static_cast<int>(line.size());
  int i = 0;
  for(int w = 0;; ++w)
  {
    while(i < length && line[i] == ' ')
      ++i;
    if(i >= length)
      return length;
    bool quoted = false;
    int wordStart = -1;
    for(; i < length && (quoted || line[i] != ' '); ++i)
    {
      if(line[i] == '"')
      {
        quoted = !quoted;
        continue;
      }
      if(wordStart < 0)
        wordStart = i;
      if(w == index && word)
        *word += line[i];
    }
    if(w == index)
      // A word made only of quotes ("") starts where the text after them would.
      return wordStart < 0 ? i : wordStart;
  }
}
}

std::string getWord(const std::string& line, int index)
{
  std::string word;
  if(index >= 0)
    findWord(line, index, &word);
  return word;
}

int getWordStart(const std::string& line, int index)
{
  if(index < 0)
    return 0;
  return findWord(line, index, nullptr);
}

DebugCommandReader::DebugCommandReader(std::size_t maxLineLength) :
  maxLineLength(maxLineLength)
{
}

void DebugCommandReader::append(const char* data, std::size_t size)
{
  for(std::size_t i = 0; i < size; ++i)
  {
    const char c = data[i];
    if(c == '\0')
    {
      binarySwitch = true;
      continue;
    }
    if(discarding)
    {
      if(c == '\n')
        discarding = false;
      continue;
    }
    buffer += c;
    if(c == '\n')
      currentLineLength = 0;
    else if(++currentLineLength > maxLineLength)
    {
      // Drop the incomplete line that outgrew the limit, and what follows of
      // it up to its "\n". Lines completed earlier stay.
      buffer.resize(buffer.size() - currentLineLength);
      currentLineLength = 0;
      scanned = 0;
      discarding = true;
      overflow = true;
    }
  }
}

bool DebugCommandReader::nextLine(std::string& line)
{
  for(;;)
  {
    const std::size_t end = buffer.find('\n', start + scanned);
    if(end == std::string::npos)
    {
      scanned = buffer.size() - start;
      if(start > 0 && start * 2 >= buffer.size())
      {
        buffer.erase(0, start);
        start = 0;
      }
      return false;
    }
    std::size_t lineEnd = end;
    if(lineEnd > start && buffer[lineEnd - 1] == '\r')
      --lineEnd;
    line.assign(buffer, start, lineEnd - start);
    start = end + 1;
    scanned = 0;
    if(start == buffer.size())
    {
      buffer.clear();
      start = 0;
    }
    if(!line.empty())
      return true;
  }
}

bool DebugCommandReader::takeBinarySwitch()
{
  const bool result = binarySwitch;
  binarySwitch = false;
  return result;
}

bool DebugCommandReader::takeOverflow()
{
  const bool result = overflow;
  overflow = false;
  return result;
}
