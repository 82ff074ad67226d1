/*
 * Turns values into bytes or words and back through three layers: the OutStream/InStream pair
 * handed to Streamable::serialize, a typed writer or reader picked once by the binary flag, and a
 * physical stream that moves raw bytes over a memory area or a string. Binary data carries no
 * names or type marks, so both sides must handle the same members in the same order. The text
 * reader keeps a look-ahead character and its brace depth between calls, so one reader must stay
 * with one input from start to end. Short input does not stop reading: values come out zero or
 * empty, and BufferStream's overrun flag or, in checked text, `problem` records it.
 */
#include "framework/Streams.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "framework/Streamable.h"

namespace
{
// Numbers are read in the C locale whatever the process locale is, so that a
// decimal point is always ".".
locale_t cLocale()
{
  // Created once on first use and kept for the life of the process, since the number readers ask
  // for it on every float and double.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// These four characters end an unquoted word in the text format; the test does not depend on the
// locale.
bool isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

// ---------------------------------------------------------------------------
// Physical streams

BufferStream::BufferStream(void* buffer, int capacity)
    : buffer(static_cast<char*>(buffer)), capacity(capacity), bounded(capacity >= 0)
{
}

// The const can be cast away because the write position starts at the capacity: write() drops any
// non-empty write, so the caller's data is not changed through it.
BufferStream::BufferStream(const void* data, int size)
    : buffer(static_cast<char*>(const_cast<void*>(data))), writePosition(size < 0 ? 0 : size),
      capacity(size < 0 ? 0 : size), bounded(true)
{
}

// A write is all or nothing. With capacity 10 and position 8, a 4-byte value is dropped whole,
// while a later 2-byte value would still fit; the overrun flag stays set, so it is enough to test
// it once at the end.
void BufferStream::write(const void* data, int size)
{
  if(size <= 0)
    return;
  // The sum is formed in long long because position plus size could overflow an int.
  if(bounded && writePosition + static_cast<long long>(size) > capacity)
  {
    overrunFlag = true;
    return;
  }
  std::memcpy(buffer + writePosition, data, static_cast<std::size_t>(size));
  writePosition += size;
}

// In a bounded stream the limit is writePosition, the end of the valid data, not the capacity.
// With one byte left, a 4-byte read delivers that byte, zeroes the other three and sets the
// overrun flag.
void BufferStream::read(void* data, int size)
{
  if(size <= 0)
    return;
  int available = size;
  if(bounded && readPosition + static_cast<long long>(size) > writePosition)
  {
    // readPosition is public and may have been moved past the data; the count must not become
    // negative then.
    available = writePosition > readPosition ? writePosition - readPosition : 0;
    overrunFlag = true;
    std::memset(static_cast<char*>(data) + available, 0, static_cast<std::size_t>(size - available));
  }
  if(available > 0)
    std::memcpy(data, buffer + readPosition, static_cast<std::size_t>(available));
  // Advances by what was delivered, not by what was asked for, so a failed read leaves the
  // position at the end of the data.
  readPosition += available;
}

// Compares with writePosition even when unbounded. Over a bare memory area that is 0 until
// something is written through this object or the position is set, and the text reader, which
// relies on eof(), would see an empty input.
bool BufferStream::eof() const
{
  return readPosition >= writePosition;
}

// The -1 of an unbounded stream switches off the length check in BinaryStreamReader::readString.
long long BufferStream::remaining() const
{
  return bounded ? static_cast<long long>(writePosition) - readPosition : -1;
}

// `size` is a snapshot of the length. Only write() keeps it in step; text appended to the string
// by other means is not read.
StringStream::StringStream(std::string& string) : string(&string), size(static_cast<int>(string.size())) {}

void StringStream::write(const void* data, int count)
{
  if(count <= 0)
    return;
  string->append(static_cast<const char*>(data), static_cast<std::size_t>(count));
  size += count;
}

// Like BufferStream::read, short input is filled up with zeros, but no flag records it.
void StringStream::read(void* data, int count)
{
  if(count <= 0)
    return;
  int available = size - readPosition;
  // The owner may have shortened the string since `size` was taken, so the smaller of the two
  // limits counts.
  if(available > static_cast<int>(string->size()) - readPosition)
    available = static_cast<int>(string->size()) - readPosition;
  // Negative when the string now ends before the read position.
  if(available < 0)
    available = 0;
  if(available > count)
    available = count;
  if(available > 0)
    std::memcpy(data, string->data() + readPosition, static_cast<std::size_t>(available));
  if(available < count)
    std::memset(static_cast<char*>(data) + available, 0, static_cast<std::size_t>(count - available));
  readPosition += available;
}

bool StringStream::eof() const
{
  return readPosition >= size;
}

long long StringStream::remaining() const
{
  return static_cast<long long>(size) - readPosition;
}

// ---------------------------------------------------------------------------
// Binary format: the bytes of the value in host order.

void BinaryStreamWriter::writeBool(bool value, PhysicalOutStream& stream)
{
  const unsigned char byte = value ? 1 : 0;
  stream.write(&byte, 1);
}
void BinaryStreamWriter::writeSignedChar(signed char value, PhysicalOutStream& stream) { stream.write(&value, 1); }
void BinaryStreamWriter::writeUnsignedChar(unsigned char value, PhysicalOutStream& stream) { stream.write(&value, 1); }
void BinaryStreamWriter::writeShort(short value, PhysicalOutStream& stream) { stream.write(&value, 2); }
void BinaryStreamWriter::writeUnsignedShort(unsigned short value, PhysicalOutStream& stream) { stream.write(&value, 2); }
void BinaryStreamWriter::writeInt(int value, PhysicalOutStream& stream) { stream.write(&value, 4); }
void BinaryStreamWriter::writeUnsignedInt(unsigned int value, PhysicalOutStream& stream) { stream.write(&value, 4); }
void BinaryStreamWriter::writeFloat(float value, PhysicalOutStream& stream) { stream.write(&value, 4); }
void BinaryStreamWriter::writeDouble(double value, PhysicalOutStream& stream) { stream.write(&value, 8); }

// "abc" takes 7 bytes: the length 3 in four bytes, then the characters without a terminating zero.
// An empty string is just the length, as the physical streams ignore a write of size 0.
void BinaryStreamWriter::writeString(const std::string& value, PhysicalOutStream& stream)
{
  const int length = static_cast<int>(value.size());
  stream.write(&length, 4);
  stream.write(value.data(), length);
}

// The size is not stored, so the reader has to know it and ask for the same number of bytes.
void BinaryStreamWriter::writeBlock(const void* data, int size, PhysicalOutStream& stream)
{
  stream.write(data, size);
}

void BinaryStreamReader::readBool(bool& value, PhysicalInStream& stream)
{
  unsigned char byte = 0;
  stream.read(&byte, 1);
  value = byte != 0; // any other byte would be an invalid bool
}
void BinaryStreamReader::readSignedChar(signed char& value, PhysicalInStream& stream) { stream.read(&value, 1); }
void BinaryStreamReader::readUnsignedChar(unsigned char& value, PhysicalInStream& stream) { stream.read(&value, 1); }
void BinaryStreamReader::readShort(short& value, PhysicalInStream& stream) { stream.read(&value, 2); }
void BinaryStreamReader::readUnsignedShort(unsigned short& value, PhysicalInStream& stream) { stream.read(&value, 2); }
void BinaryStreamReader::readInt(int& value, PhysicalInStream& stream) { stream.read(&value, 4); }
void BinaryStreamReader::readUnsignedInt(unsigned int& value, PhysicalInStream& stream) { stream.read(&value, 4); }
void BinaryStreamReader::readFloat(float& value, PhysicalInStream& stream) { stream.read(&value, 4); }
void BinaryStreamReader::readDouble(double& value, PhysicalInStream& stream) { stream.read(&value, 8); }

void BinaryStreamReader::readString(std::string& value, PhysicalInStream& stream)
{
  int length = 0;
  stream.read(&length, 4);
  // A negative length would turn into an enormous size in resize().
  if(length < 0)
    length = 0;
  // A length beyond the rest of a bounded input comes from a corrupt or hostile
  // peer: take what is there instead of allocating the claimed size, and let the
  // stream notice the overrun.
  const long long left = stream.remaining();
  // With 10 bytes left, a claimed length of 1000 is cut to 10. When remaining() is -1 the length
  // is taken as it stands.
  const bool truncated = left >= 0 && length > left;
  if(truncated)
    length = static_cast<int>(left);
  value.resize(static_cast<std::size_t>(length));
  if(length > 0)
    stream.read(&value[0], length);
  if(truncated)
  {
    // Everything left has been consumed, so this read must fail, which sets BufferStream's overrun
    // flag. Without it a cut string would look like a complete one.
    char pastEnd;
    stream.read(&pastEnd, 1);
  }
}

void BinaryStreamReader::readBlock(void* data, int size, PhysicalInStream& stream)
{
  stream.read(data, size);
}

// ---------------------------------------------------------------------------
// Text format, writing

void TextStreamWriter::writeWord(const char* word, int length, PhysicalOutStream& stream)
{
  // The space after the word is what ends an unquoted word in TextStreamReader::readWord.
  stream.write(word, length);
  stream.write(" ", 1);
}

namespace
{
// to_chars adds no terminating zero, so callers must use the returned length: -123 gives 4.
template <class T> int formatInteger(char* buffer, int size, T value)
{
  return static_cast<int>(std::to_chars(buffer, buffer + size, value).ptr - buffer);
}

// printf's "%f": fixed notation, six decimals. Huge values need up to 317
// characters, so the short scratch buffer is only the first try.
void writeFixed(double value, char* scratch, int scratchSize, PhysicalOutStream& stream)
{
  // The callers pass one byte less than the buffer holds, which leaves room for the space stored
  // behind the digits.
  auto result = std::to_chars(scratch, scratch + scratchSize, value, std::chars_format::fixed, 6);
  if(result.ec == std::errc())
  {
    *result.ptr = ' ';
    stream.write(scratch, static_cast<int>(result.ptr - scratch) + 1);
    return;
  }
  // The largest double needs a sign, 309 digits, the point and 6 decimals, 317 in all, so this
  // second try cannot fail.
  char large[400];
  result = std::to_chars(large, large + sizeof(large) - 1, value, std::chars_format::fixed, 6);
  *result.ptr = ' ';
  stream.write(large, static_cast<int>(result.ptr - large) + 1);
}
} // namespace

void TextStreamWriter::writeBool(bool value, PhysicalOutStream& stream)
{
  if(value)
    stream.write("true ", 5);
  else
    stream.write("false ", 6);
}

void TextStreamWriter::writeSignedChar(signed char value, PhysicalOutStream& stream)
{
  // Character types are written as numbers: 'A' becomes "65 ".
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), static_cast<int>(value)), stream);
}

void TextStreamWriter::writeUnsignedChar(unsigned char value, PhysicalOutStream& stream)
{
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), static_cast<unsigned>(value)), stream);
}

void TextStreamWriter::writeShort(short value, PhysicalOutStream& stream)
{
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), static_cast<int>(value)), stream);
}

void TextStreamWriter::writeUnsignedShort(unsigned short value, PhysicalOutStream& stream)
{
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), static_cast<unsigned>(value)), stream);
}

void TextStreamWriter::writeInt(int value, PhysicalOutStream& stream)
{
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), value), stream);
}

void TextStreamWriter::writeUnsignedInt(unsigned int value, PhysicalOutStream& stream)
{
  writeWord(scratch, formatInteger(scratch, sizeof(scratch), value), stream);
}

void TextStreamWriter::writeFloat(float value, PhysicalOutStream& stream)
{
  // Widening to double is exact, but six decimals are not: 0.0000001 is written as "0.000000".
  writeFixed(static_cast<double>(value), scratch, sizeof(scratch) - 1, stream);
}

void TextStreamWriter::writeDouble(double value, PhysicalOutStream& stream)
{
  writeFixed(value, scratch, sizeof(scratch) - 1, stream);
}

void TextStreamWriter::writeString(const std::string& value, PhysicalOutStream& stream)
{
  const int length = static_cast<int>(value.size());
  // Quotes keep a string with spaces together as one word for the reader.
  if(value.find(' ') == std::string::npos)
    writeWord(value.data(), length, stream);
  else
  {
    stream.write("\"", 1);
    stream.write(value.data(), length);
    stream.write("\" ", 2);
  }
}

// Text holds a placeholder instead of the bytes: a block of 12 gives "<binary size=12>" in quotes.
// The quotes matter because the placeholder contains a space and readBlock takes exactly one word.
void TextStreamWriter::writeBlock(const void*, int size, PhysicalOutStream& stream)
{
  stream.write(" \"<binary size=", 15);
  const int length = formatInteger(scratch, sizeof(scratch), size);
  stream.write(scratch, length);
  stream.write(">\"", 2);
}

// ---------------------------------------------------------------------------
// Text format, reading

void TextStreamReader::nextChar(PhysicalInStream& stream)
{
  // `current` keeps its old character at the end, so callers must test atEnd before they trust it.
  if(stream.eof())
  {
    atEnd = true;
    return;
  }
  stream.read(&current, 1);
  // The depth changes as soon as a brace becomes the look-ahead. Loops that run while depth ==
  // level therefore stop with the brace still in `current`, not yet passed.
  if(current == '{')
    ++depth;
  else if(current == '}')
    --depth;
}

void TextStreamReader::skipBlanks(PhysicalInStream& stream)
{
  // Stops at the "{" of a nested object and at the "}" of the current one, so a missing member
  // cannot take text that belongs to another object.
  while(!atEnd && depth == level)
  {
    if(isBlank(current))
      nextChar(stream);
    else if(current == '[')
    {
      // A label is skipped whole; members are matched by position.
      do
        nextChar(stream);
      while(!atEnd && current != ']');
      nextChar(stream);
    }
    else
      break;
  }
}

// Leaves the look-ahead on the start of the next value. In "[x] 5 [y] 7 " the first call returns
// "5" and has already passed the label y. `current` starts as a blank, which makes the very first
// call fetch a character.
void TextStreamReader::readWord(std::string& word, PhysicalInStream& stream)
{
  word.clear();
  skipBlanks(stream);
  // The word stays empty here, so a missing number reads as 0, a bool as false and a string as
  // empty.
  if(atEnd || depth != level)
  {
    if(checked)
      reject("the text ends before the value does");
    return;
  }
  const bool quoted = current == '"';
  if(quoted)
    nextChar(stream);
  while(!atEnd && depth == level)
  {
    // Blanks belong to a quoted word, and only the quote ends it. An unquoted word also ends at a
    // brace, through the loop condition, so "5}" gives "5".
    if(quoted ? current == '"' : isBlank(current))
    {
      if(quoted)
        nextChar(stream); // the closing quote
      break;
    }
    // The character after a backslash is taken literally except for n, r and t, so an escaped
    // quote does not end a quoted word.
    if(current == '\\')
    {
      nextChar(stream);
      if(atEnd)
      {
        word += '\\';
        break;
      }
      char c = current;
      if(c == 'n')
        c = '\n';
      else if(c == 'r')
        c = '\r';
      else if(c == 't')
        c = '\t';
      word += c;
    }
    else
      word += current;
    nextChar(stream);
  }
  skipBlanks(stream);
}

// Keeps the first problem only, as later ones may just follow from it.
void TextStreamReader::reject(const std::string& what)
{
  if(checked && problem.empty())
    problem = what;
}

// To be called after the last value and before `problem` is looked at. A surplus "}" is reported
// too, because skipBlanks stops on it.
void TextStreamReader::finish(PhysicalInStream& stream)
{
  skipBlanks(stream);
  if(!atEnd)
    reject("unexpected text after the value");
}

// `end` points into `token`, so the token must not change between the conversion and this call.
// "12x" fails because the conversion stopped at the x. `finite` also carries the integer readers'
// range test.
void TextStreamReader::checkNumber(const char* end, bool finite)
{
  if(!checked || !problem.empty())
    return;
  if(token.empty() || *end != '\0')
    reject("\"" + token + "\" is not a number");
  else if(!finite)
    reject("\"" + token + "\" is out of range");
}

long TextStreamReader::readSigned(PhysicalInStream& stream, long min, long max)
{
  readWord(token, stream);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would reject
  // a good number.
  errno = 0;
  // Base 0 accepts prefixes: "0x10" is 16 and "010" is octal, 8. min and max serve the check only;
  // the value is returned even when it lies outside them.
  const long value = std::strtol(token.c_str(), &end, 0);
  checkNumber(end, errno != ERANGE && value >= min && value <= max);
  return value;
}

unsigned long TextStreamReader::readUnsigned(PhysicalInStream& stream, unsigned long max)
{
  readWord(token, stream);
  char* end = nullptr;
  errno = 0;
  const unsigned long value = std::strtoul(token.c_str(), &end, 0);
  // strtoul takes "-1" for the largest value; a person typing it meant no such thing.
  checkNumber(end, errno != ERANGE && value <= max && token.find('-') == std::string::npos);
  return value;
}

void TextStreamReader::readBool(bool& value, PhysicalInStream& stream)
{
  readWord(token, stream);
  // Any word but "true" gives false, "1" and "True" included; checked reading reports these.
  value = token == "true";
  if(checked && !value && token != "false")
    reject("\"" + token + "\" is neither true nor false");
}

// The integer readers cut the value to their width, as the C conversions do.
void TextStreamReader::readSignedChar(signed char& value, PhysicalInStream& stream)
{
  value = static_cast<signed char>(readSigned(stream, SCHAR_MIN, SCHAR_MAX));
}

void TextStreamReader::readUnsignedChar(unsigned char& value, PhysicalInStream& stream)
{
  value = static_cast<unsigned char>(readUnsigned(stream, UCHAR_MAX));
}

void TextStreamReader::readShort(short& value, PhysicalInStream& stream)
{
  value = static_cast<short>(readSigned(stream, SHRT_MIN, SHRT_MAX));
}

void TextStreamReader::readUnsignedShort(unsigned short& value, PhysicalInStream& stream)
{
  // 70000 is cut to 4464 (70000 - 65536); checked text also rejects it for exceeding USHRT_MAX.
  value = static_cast<unsigned short>(readUnsigned(stream, USHRT_MAX));
}

void TextStreamReader::readInt(int& value, PhysicalInStream& stream)
{
  value = static_cast<int>(readSigned(stream, INT_MIN, INT_MAX));
}

void TextStreamReader::readUnsignedInt(unsigned int& value, PhysicalInStream& stream)
{
  value = static_cast<unsigned int>(readUnsigned(stream, UINT_MAX));
}

void TextStreamReader::readFloat(float& value, PhysicalInStream& stream)
{
  readWord(token, stream);
  char* end = nullptr;
  value = strtof_l(token.c_str(), &end, cLocale());
  // Too large a number such as "1e50" becomes infinity, so this one test catches overflow as well
  // as a typed "inf" or "nan".
  checkNumber(end, std::isfinite(value));
}

void TextStreamReader::readDouble(double& value, PhysicalInStream& stream)
{
  readWord(token, stream);
  char* end = nullptr;
  value = strtod_l(token.c_str(), &end, cLocale());
  checkNumber(end, std::isfinite(value));
}

void TextStreamReader::readString(std::string& value, PhysicalInStream& stream)
{
  // Quotes and escapes are already resolved by readWord.
  readWord(value, stream);
}

void TextStreamReader::readBlock(void*, int, PhysicalInStream& stream)
{
  readWord(token, stream); // the placeholder word; the block keeps its bytes
}

// For "{5 }" at level 0 the loop stops on "{" with depth 1, level becomes 1 and the look-ahead
// moves to 5. The level goes up even if no object was found, so each call needs its leaveObject.
void TextStreamReader::enterObject(PhysicalInStream& stream)
{
  while(!atEnd && depth == level)
    nextChar(stream);
  // Labels may hold brackets ("[c[0]]"), so what comes before the "{" is not
  // judged; only a text without the object is.
  if(checked && (atEnd || depth != level + 1))
    reject("an object \"{...}\" expected");
  // Also at the end of the input, or when the enclosing object closed instead
  // (an older writer without this member): the members then read as empty.
  ++level;
  // True only if the "{" was found. If the enclosing object closed instead, its "}" stays in
  // `current` for that object's own leaveObject.
  if(!atEnd && depth == level)
    nextChar(stream);
}

void TextStreamReader::leaveObject(PhysicalInStream& stream)
{
  // Skips members that were not read, nested objects of a newer writer included.
  while(!atEnd && depth >= level)
    nextChar(stream);
  --level;
  // Steps over this object's "}" so that the next member of the enclosing object can be read.
  // After an object that was missing, the depth is still below the level and nothing is consumed.
  if(!atEnd && depth == level)
    nextChar(stream);
}

// ---------------------------------------------------------------------------

OutStream::OutStream(PhysicalOutStream& stream, bool binary)
    : writer(binary ? static_cast<StreamWriter*>(&binaryWriter) : &textWriter), binary(binary), stream(&stream)
{
}

void OutStream::writeLabel(const char* name)
{
  // Binary data is matched by order alone and gets no labels.
  if(binary || !name || !*name)
    return;
  stream->write("[", 1);
  stream->write(name, static_cast<int>(std::strlen(name)));
  stream->write("] ", 2);
}

void OutStream::writeObject(Streamable& object)
{
  if(!binary)
    stream->write("{", 1);
  // serialize handles both directions and tells them apart by which of its two arguments is null.
  object.serialize(nullptr, this);
  if(!binary)
    stream->write("}", 1);
}

void OutStream::writeData(const void* data, int size)
{
  writer->writeBlock(data, size, *stream);
}

// `reader` points to a member of this same object, so a copy would go on using the original's
// reader. The physical stream is only referenced and must outlive this object.
InStream::InStream(PhysicalInStream& stream, bool binary)
    : reader(binary ? static_cast<StreamReader*>(&binaryReader) : &textReader), binary(binary), stream(&stream)
{
  // Room for any number word up front, so reading text does not grow it a
  // character at a time; a binary stream never touches it and allocates nothing.
  if(!binary)
    textReader.token.reserve(256);
}

void InStream::reject(const std::string& what)
{
  if(isChecked())
    textReader.reject(what);
}

// Members must be read in the order they were written. Text members that serialize leaves unread
// at the end are skipped by leaveObject; binary has no such marker, so unread bytes would be taken
// for the next value.
void InStream::readObject(Streamable& object)
{
  if(!binary)
    textReader.enterObject(*stream);
  object.serialize(this, nullptr);
  if(!binary)
    textReader.leaveObject(*stream);
}
