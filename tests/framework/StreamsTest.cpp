/*
 * Fixes the exact bytes and characters produced by the binary and text writers, and what the
 * readers make of short or odd input. The helpers writeText and binarySize hand a callback an
 * OutStream over a string or a buffer, whose second argument selects binary (true) or text
 * (false). Values go through the stream's writer or reader, which is given the underlying stream
 * with each call, while labels and blocks are written by OutStream itself. Consecutive reads share
 * the position kept in the underlying stream, so one test can take several words in a row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/Streamable.h"
#include "framework/Streams.h"

namespace
{
// The stream writes straight into the string it was given, so the result is complete as soon as
// the callback returns. The string is declared first and thus outlives the stream.
std::string writeText(const std::function<void(OutStream&)>& write)
{
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  write(out);
  return text;
}

// Returns how far the callback moved the write position from the start of the buffer. A case has
// to fit into the 256 bytes.
int binarySize(const std::function<void(OutStream&)>& write)
{
  char buffer[256];
  BufferStream stream(buffer, sizeof(buffer));
  OutStream out(stream, true);
  write(out);
  return stream.writePosition;
}
} // namespace

TEST(StreamsBinary, ValueSizes)
{
  struct Case
  {
    const char* what;
    std::function<void(OutStream&)> write;
    int bytes;
  };
  // A string costs four bytes for its length plus its characters without a terminator: 4 + 3 = 7
  // for abc. A block has no length in front, so its reader must know the size, and labels vanish
  // entirely in binary.
  const std::vector<Case> cases = {
      {"bool", [](OutStream& o) { o.writer->writeBool(true, *o.stream); }, 1},
      {"signed char", [](OutStream& o) { o.writer->writeSignedChar(-1, *o.stream); }, 1},
      {"short", [](OutStream& o) { o.writer->writeShort(1, *o.stream); }, 2},
      {"unsigned short", [](OutStream& o) { o.writer->writeUnsignedShort(1, *o.stream); }, 2},
      {"float", [](OutStream& o) { o.writer->writeFloat(1.f, *o.stream); }, 4},
      {"int and double",
       [](OutStream& o) {
         // 4 + 8 = 12 bytes: the double follows the int directly, without being aligned to eight.
         o.writer->writeInt(7, *o.stream);
         o.writer->writeDouble(2.5, *o.stream);
       },
       12},
      {"string abc", [](OutStream& o) { o.writer->writeString("abc", *o.stream); }, 7},
      {"empty string", [](OutStream& o) { o.writer->writeString("", *o.stream); }, 4},
      {"block", [](OutStream& o) { o.writeData("12345", 5); }, 5},
      {"label", [](OutStream& o) { o.writeLabel("ignored"); }, 0},
  };
  for(const Case& c : cases)
    EXPECT_EQ(binarySize(c.write), c.bytes) << c.what;
}

TEST(StreamsBinary, StringIsLengthThenCharacters)
{
  unsigned char buffer[16] = {};
  BufferStream stream(buffer);
  OutStream out(stream, true);
  out.writer->writeString("abc", *out.stream);
  int length;
  // Copying the bytes avoids reading an int through a pointer into a char array, which need not be
  // aligned for it.
  std::memcpy(&length, buffer, 4);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::memcmp(buffer + 4, "abc", 3), 0);
}

// The values sit at or near the ends of their ranges, so a wrong width or sign shows: 200 does not
// fit a signed char, nor 60000 a short. The text is built with an explicit length of 21 because it
// contains a zero character, at which a plain literal would be cut.
STREAMABLE(AllPlainTypes,
  (bool, flag, true),
  (signed char, small, -100),
  (unsigned char, usmall, 200),
  (short, s, -30000),
  (unsigned short, us, 60000),
  (int, i, INT_MIN),
  (unsigned int, u, UINT_MAX),
  (float, f, 1.5e-7f),
  (double, d, -1.0 / 3.0),
  (std::string, text, std::string("with space and \0 zero", 21)))
END_STREAMABLE

TEST(StreamsBinary, RoundTripRestoresEveryField)
{
  AllPlainTypes source;
  char buffer[512];
  const int written = source.writeToBuffer(buffer);
  // One term per field in order of declaration, the last two being the length and the characters
  // of the text; together 52 bytes.
  EXPECT_EQ(written, 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 + 4 + 21);

  AllPlainTypes target;
  // The defaults equal the expected values, so without this clearing a read that does nothing
  // would pass.
  target.flag = false;
  target.small = target.usmall = 0;
  target.s = 0;
  target.us = 0;
  target.i = 0;
  target.u = 0;
  target.f = 0;
  target.d = 0;
  target.text.clear();
  EXPECT_EQ(target.readFromBuffer(buffer), written);
  EXPECT_EQ(target.flag, source.flag);
  EXPECT_EQ(target.small, source.small);
  EXPECT_EQ(target.usmall, source.usmall);
  EXPECT_EQ(target.s, source.s);
  EXPECT_EQ(target.us, source.us);
  EXPECT_EQ(target.i, source.i);
  EXPECT_EQ(target.u, source.u);
  EXPECT_EQ(target.f, source.f);
  EXPECT_EQ(target.d, source.d);
  EXPECT_EQ(target.text, source.text);
}

TEST(StreamsBinary, CheckedReadOfShortOrHostileData)
{
  AllPlainTypes source;
  char buffer[512];
  const int written = source.writeToBuffer(buffer);

  // Truncated: the fields past the end read as zero and the read reports it.
  AllPlainTypes cut;
  // The fields up to f take 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 = 19 bytes. The int at bytes 7 to 10 is
  // therefore still restored, although the read as a whole returns -1.
  EXPECT_EQ(cut.readFromBufferChecked(buffer, 19), -1); // ends before the double
  EXPECT_EQ(cut.i, INT_MIN);
  EXPECT_EQ(cut.d, 0.0);

  // The same object is read again after the failed attempt; on success the checked read returns
  // the number of bytes consumed.
  EXPECT_EQ(cut.readFromBufferChecked(buffer, written), written);
  EXPECT_EQ(cut.text, source.text);

  // A string length far beyond the data neither allocates it nor reads past the end.
  struct Text : Streamable
  {
    std::string text = "x";
    // With a string as the only member, the first four bytes of the data are its length.
    void serialize(InStream* in, OutStream* out) override { streamMember(in, out, "text", text); }
  };
  // In little-endian order the length is 0x7fffffff, or 2147483647, with just two characters
  // behind it. The text keeps those two, and -1 reports the shortage.
  const unsigned char hostile[] = {0xff, 0xff, 0xff, 0x7f, 'a', 'b'};
  Text t;
  EXPECT_EQ(t.readFromBufferChecked(hostile, sizeof(hostile)), -1);
  EXPECT_EQ(t.text, "ab");
  // The length is -2 here. It counts as an empty string and not as an error: the four length bytes
  // are consumed, the two characters stay unread and the old "ab" is cleared.
  const unsigned char negative[] = {0xfe, 0xff, 0xff, 0xff, 'a', 'b'};
  EXPECT_EQ(t.readFromBufferChecked(negative, sizeof(negative)), 4);
  EXPECT_EQ(t.text, "");

  // Writing into too small an area is refused, not overrun.
  char small[8];
  // The object needs 52 bytes and is offered 8.
  EXPECT_EQ(source.writeToBufferChecked(small, sizeof(small)), -1);
}

TEST(StreamsText, WrittenWords)
{
  struct Case
  {
    const char* what;
    std::function<void(OutStream&)> write;
    const char* text;
  };
  // A value ends with one blank that separates it from the next, so even an empty string leaves a
  // blank; a block placeholder instead starts with one and ends at its quote. Both char types are
  // written as numbers. Doubles are never put in exponent form: 1e70 takes 71 digits before the
  // point, so any buffer for formatting must allow for that length.
  const std::vector<Case> cases = {
      {"labelled bool",
       [](OutStream& o) {
         o.writeLabel("ok");
         o.writer->writeBool(true, *o.stream);
       },
       "[ok] true "},
      {"false", [](OutStream& o) { o.writer->writeBool(false, *o.stream); }, "false "},
      {"signed char is a number", [](OutStream& o) { o.writer->writeSignedChar('A', *o.stream); }, "65 "},
      {"unsigned char", [](OutStream& o) { o.writer->writeUnsignedChar(255, *o.stream); }, "255 "},
      {"short", [](OutStream& o) { o.writer->writeShort(-32768, *o.stream); }, "-32768 "},
      {"int", [](OutStream& o) { o.writer->writeInt(-42, *o.stream); }, "-42 "},
      {"unsigned int", [](OutStream& o) { o.writer->writeUnsignedInt(4294967295u, *o.stream); }, "4294967295 "},
      {"float", [](OutStream& o) { o.writer->writeFloat(0.5f, *o.stream); }, "0.500000 "},
      {"small double loses its digits", [](OutStream& o) { o.writer->writeDouble(1e-7, *o.stream); }, "0.000000 "},
      {"double rounds to six decimals", [](OutStream& o) { o.writer->writeDouble(2.0 / 3.0, *o.stream); }, "0.666667 "},
      {"huge double written whole",
       [](OutStream& o) { o.writer->writeDouble(1e70, *o.stream); },
       "10000000000000000725314363815292351261583744096465219555182101554790400.000000 "},
      {"plain string", [](OutStream& o) { o.writer->writeString("abc", *o.stream); }, "abc "},
      {"string with space is quoted", [](OutStream& o) { o.writer->writeString("a b", *o.stream); }, "\"a b\" "},
      {"empty string", [](OutStream& o) { o.writer->writeString("", *o.stream); }, " "},
      {"block placeholder", [](OutStream& o) { o.writeData("1234", 4); }, " \"<binary size=4>\""},
      {"empty label writes nothing", [](OutStream& o) { o.writeLabel(""); }, ""},
  };
  for(const Case& c : cases)
    EXPECT_EQ(writeText(c.write), c.text) << c.what;
}

TEST(StreamsText, IntegerWordsWithBasePrefixes)
{
  struct Case
  {
    const char* text;
    int value;
  };
  // A leading 0x means hexadecimal and a leading 0 octal: 017 is 8 + 7 = 15, while 08 stops at the
  // 8, no octal digit, and yields 0. Parsing ends at the first unsuitable character, and
  // 4294967297, which is 2^32 + 1, keeps its low 32 bits, 1.
  const std::vector<Case> cases = {
      {"0x1F", 31}, {"017", 15}, {"08", 0}, {"-12", -12}, {"12abc", 12}, {"abc", 0}, {"4294967297", 1},
  };
  for(const Case& c : cases)
  {
    std::string text = c.text;
    StringStream stream(text);
    TextStreamReader reader;
    // No case expects -99, so a reader that leaves the variable untouched is caught.
    int value = -99;
    reader.readInt(value, stream);
    EXPECT_EQ(value, c.value) << c.text;
  }

  std::string text = "-1 yes true 2.5 0x10";
  StringStream stream(text);
  TextStreamReader reader;
  unsigned int u = 0;
  // Both start with the opposite of the expected result. Any word other than true, such as yes,
  // has to turn the flag off.
  bool yes = true, trueWord = false;
  float f = 0;
  short s = 0;
  reader.readUnsignedInt(u, stream);
  reader.readBool(yes, stream);
  reader.readBool(trueWord, stream);
  reader.readFloat(f, stream);
  reader.readShort(s, stream);
  // The word was -1, which wraps around to the largest unsigned value.
  EXPECT_EQ(u, UINT_MAX);
  EXPECT_FALSE(yes);
  EXPECT_TRUE(trueWord);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(s, 16);
}

TEST(StreamsText, StringWords)
{
  struct Case
  {
    const char* what;
    const char* text;
    std::vector<std::string> words;
  };
  // Quotes matter only at the start of a word; inside one they are ordinary characters. An escaped
  // blank does not end the word, so the whole escapes case is a single word.
  const std::vector<Case> cases = {
      {"labels are skipped", "[a] one [b] two", {"one", "two"}},
      {"quoted word keeps blanks", "\"a b\" c", {"a b", "c"}},
      {"escapes", "a\\tb\\nc\\rd\\ e\\\\", {"a\tb\nc\rd e\\"}},
      {"backslash at the end stays", "ab\\", {"ab\\"}},
      {"tab and line break end a word", "a\tb\nc", {"a", "b", "c"}},
      {"input that ends early gives empty words", "x", {"x", "", ""}},
      {"quote inside an unquoted word", "a\"b c", {"a\"b", "c"}},
  };
  for(const Case& c : cases)
  {
    std::string text = c.text;
    StringStream stream(text);
    TextStreamReader reader;
    for(const std::string& expected : c.words)
    {
      // A read past the end has to overwrite this with an empty string instead of leaving the old
      // content.
      std::string word = "stale";
      reader.readString(word, stream);
      EXPECT_EQ(word, expected) << c.what;
    }
  }
}

TEST(StreamsText, StringsRoundTripUnlessTheyHoldBlanksOtherThanSpace)
{
  struct Case
  {
    std::string value;
    bool readsBack;
  };
  // The false entries record limits of the text format: a string with a tab, a brace or a
  // backslash comes back changed, so such strings need the binary format.
  const std::vector<Case> cases = {
      {"plain", true}, {"with space", true}, {"tab\tinside", false}, {"brace{", false}, {"back\\slash", false},
  };
  for(const Case& c : cases)
  {
    std::string text;
    StringStream out(text);
    OutStream o(out, false);
    o.writer->writeString(c.value, *o.stream);
    // Is not read back; it gives the string a successor, as in a record with several fields.
    o.writer->writeInt(5, *o.stream);
    StringStream in(text);
    InStream i(in, false);
    std::string value;
    i.reader->readString(value, *i.stream);
    EXPECT_EQ(value == c.value, c.readsBack) << c.value << " -> " << value;
  }
}

TEST(StreamsText, BlockReadsBackAsNoChange)
{
  std::string text = writeText([](OutStream& o) {
    o.writeData("abcd", 4);
    o.writer->writeInt(9, *o.stream);
  });
  StringStream stream(text);
  InStream in(stream, false);
  char block[4] = {'w', 'x', 'y', 'z'};
  int after = 0;
  // The quoted placeholder is consumed as one word, blank included, and the block keeps its old
  // bytes. Were it not consumed, the next read would meet it instead of the 9.
  in.reader->readBlock(block, 4, *in.stream);
  in.reader->readInt(after, *in.stream);
  EXPECT_EQ(std::string(block, 4), "wxyz");
  EXPECT_EQ(after, 9);
}

TEST(StreamsText, StringStreamIsNeverReadPastItsSize)
{
  std::string text = "ab";
  StringStream stream(text);
  // The filler proves that the two bytes beyond the end are set to zero and not merely skipped.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  stream.read(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), std::string("ab\0\0", 4));
  EXPECT_TRUE(stream.eof());
  // The position stops at the size of the text, although four bytes were asked for.
  EXPECT_EQ(stream.readPosition, 2);
}
