// Any bytes from a debug client, in pieces, through the command reader and the
// word splitter; every complete line also goes, as the text of a debug set,
// through the checked text reader into a value of a few shapes and through the
// owner's side of a set, which must leave the value as it was when it refuses.
#include "framework/DebugCommandReader.h"
#include "framework/DebugRegistry.h"
#include "framework/Streamable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
enum class Mode : int { off = 0, on = 1, auto_ = 5 };

STREAMABLE(Sample,
  (int, count, 3),
  (float, angle, 0.5f),
  (std::string, name, "x"),
  (std::vector<double>, values, std::vector<double>(4, 1.0)),
  (Mode, mode, Mode::on),
  (bool, active, true))
END_STREAMABLE

std::string binaryImage(Sample& sample)
{
  std::string image;
  StringStream stream(image);
  OutStream out(stream, true);
  vt::streamDebugValue(nullptr, &out, sample);
  return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static DebugModifyEntry* const entry = registerDebugModify("representation:Sample");
  DebugCommandReader reader(64 * 1024);
  const char* bytes = reinterpret_cast<const char*>(data);
  // The first byte chooses the piece size, as TCP may cut the stream anywhere.
  const std::size_t piece = size ? 1 + data[0] % 64 : 1;
  std::string line;
  for(std::size_t offset = 0; offset < size; offset += piece)
  {
    reader.append(bytes + offset, offset + piece > size ? size - offset : piece);
    while(reader.nextLine(line))
    {
      for(int word = 0; word < 4; ++word)
        getWord(line, word);
      const std::string value = line.substr(static_cast<std::size_t>(getWordStart(line, 2)));
      Sample sample;
      if(!vt::readDebugText(value, sample).empty() && sample.values.size() != 4)
        __builtin_trap(); // a refused text must not change a list's length
      float number = 0.f;
      vt::readDebugText(value, number);

      Sample owned;
      const std::string before = binaryImage(owned);
      const int refusals = entry->rejectionCount.load();
      {
        DebugLock lock;
        entry->setValue = value;
      }
      entry->setMode = 1;
      applyDebugModify(*entry, owned);
      if(entry->rejectionCount.load() != refusals && binaryImage(owned) != before)
        __builtin_trap(); // a refused set must leave the value as it was
    }
  }
  return 0;
}
