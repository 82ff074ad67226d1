#pragma once

// Byte sinks and sources, the typed writers and readers of the binary and the
// text format, and the OutStream/InStream pair that Streamable::serialize gets.
//
// Binary: raw host-order bytes, no labels, no alignment; a string is an int32
// length followed by its characters. Text: every value is a word followed by a
// space, members are preceded by "[name] ", nested objects sit between "{" and
// "}". The text reader matches members by position; labels are skipped.

#include <string>

class Streamable;

class PhysicalOutStream
{
public:
  virtual void write(const void* data, int size) = 0;

protected:
  ~PhysicalOutStream() = default;
};

class PhysicalInStream
{
public:
  // Bytes that cannot be delivered (past the end of the input) are zeroed.
  virtual void read(void* data, int size) = 0;
  virtual bool eof() const = 0;
  // Bytes left to read, or -1 when the stream does not know its end.
  virtual long long remaining() const { return -1; }

protected:
  ~PhysicalInStream() = default;
};

// Over a caller's memory area. Without a capacity the caller guarantees the area
// is large enough (the transfer code sizes it for the largest representation).
// Made with a capacity (for writing) or over `size` bytes of data (for reading),
// it is bounded: writes beyond the capacity are dropped, reads beyond the data
// give zero bytes, and overrun() tells that this happened.
class BufferStream : public PhysicalOutStream, public PhysicalInStream
{
public:
  explicit BufferStream(void* buffer, int capacity = -1);
  BufferStream(const void* data, int size);

  void write(const void* data, int size) override;
  void read(void* data, int size) override;
  bool eof() const override;
  long long remaining() const override;
  bool overrun() const { return overrunFlag; }

  char* buffer;
  int writePosition = 0;
  int readPosition = 0;

private:
  int capacity;
  bool bounded;
  bool overrunFlag = false;
};

// Over a caller's string: writes append to it, reads never go past `size`.
class StringStream : public PhysicalOutStream, public PhysicalInStream
{
public:
  explicit StringStream(std::string& string);

  void write(const void* data, int size) override;
  void read(void* data, int size) override;
  bool eof() const override;
  long long remaining() const override;

  std::string* string;
  int size;
  int readPosition = 0;
};

class StreamWriter
{
public:
  virtual void writeBool(bool value, PhysicalOutStream& stream) = 0;
  virtual void writeSignedChar(signed char value, PhysicalOutStream& stream) = 0;
  virtual void writeUnsignedChar(unsigned char value, PhysicalOutStream& stream) = 0;
  virtual void writeShort(short value, PhysicalOutStream& stream) = 0;
  virtual void writeUnsignedShort(unsigned short value, PhysicalOutStream& stream) = 0;
  virtual void writeInt(int value, PhysicalOutStream& stream) = 0;
  virtual void writeUnsignedInt(unsigned int value, PhysicalOutStream& stream) = 0;
  virtual void writeFloat(float value, PhysicalOutStream& stream) = 0;
  virtual void writeDouble(double value, PhysicalOutStream& stream) = 0;
  virtual void writeString(const std::string& value, PhysicalOutStream& stream) = 0;
  virtual void writeBlock(const void* data, int size, PhysicalOutStream& stream) = 0;

protected:
  ~StreamWriter() = default;
};

class StreamReader
{
public:
  virtual void readBool(bool& value, PhysicalInStream& stream) = 0;
  virtual void readSignedChar(signed char& value, PhysicalInStream& stream) = 0;
  virtual void readUnsignedChar(unsigned char& value, PhysicalInStream& stream) = 0;
  virtual void readShort(short& value, PhysicalInStream& stream) = 0;
  virtual void readUnsignedShort(unsigned short& value, PhysicalInStream& stream) = 0;
  virtual void readInt(int& value, PhysicalInStream& stream) = 0;
  virtual void readUnsignedInt(unsigned int& value, PhysicalInStream& stream) = 0;
  virtual void readFloat(float& value, PhysicalInStream& stream) = 0;
  virtual void readDouble(double& value, PhysicalInStream& stream) = 0;
  virtual void readString(std::string& value, PhysicalInStream& stream) = 0;
  virtual void readBlock(void* data, int size, PhysicalInStream& stream) = 0;

protected:
  ~StreamReader() = default;
};

class BinaryStreamWriter final : public StreamWriter
{
public:
  void writeBool(bool value, PhysicalOutStream& stream) override;
  void writeSignedChar(signed char value, PhysicalOutStream& stream) override;
  void writeUnsignedChar(unsigned char value, PhysicalOutStream& stream) override;
  void writeShort(short value, PhysicalOutStream& stream) override;
  void writeUnsignedShort(unsigned short value, PhysicalOutStream& stream) override;
  void writeInt(int value, PhysicalOutStream& stream) override;
  void writeUnsignedInt(unsigned int value, PhysicalOutStream& stream) override;
  void writeFloat(float value, PhysicalOutStream& stream) override;
  void writeDouble(double value, PhysicalOutStream& stream) override;
  void writeString(const std::string& value, PhysicalOutStream& stream) override;
  void writeBlock(const void* data, int size, PhysicalOutStream& stream) override;
};

class TextStreamWriter final : public StreamWriter
{
public:
  void writeBool(bool value, PhysicalOutStream& stream) override;
  void writeSignedChar(signed char value, PhysicalOutStream& stream) override;
  void writeUnsignedChar(unsigned char value, PhysicalOutStream& stream) override;
  void writeShort(short value, PhysicalOutStream& stream) override;
  void writeUnsignedShort(unsigned short value, PhysicalOutStream& stream) override;
  void writeInt(int value, PhysicalOutStream& stream) override;
  void writeUnsignedInt(unsigned int value, PhysicalOutStream& stream) override;
  void writeFloat(float value, PhysicalOutStream& stream) override;
  void writeDouble(double value, PhysicalOutStream& stream) override;
  void writeString(const std::string& value, PhysicalOutStream& stream) override;
  void writeBlock(const void* data, int size, PhysicalOutStream& stream) override;

private:
  void writeWord(const char* word, int length, PhysicalOutStream& stream);
  char scratch[64];
};

class BinaryStreamReader final : public StreamReader
{
public:
  void readBool(bool& value, PhysicalInStream& stream) override;
  void readSignedChar(signed char& value, PhysicalInStream& stream) override;
  void readUnsignedChar(unsigned char& value, PhysicalInStream& stream) override;
  void readShort(short& value, PhysicalInStream& stream) override;
  void readUnsignedShort(unsigned short& value, PhysicalInStream& stream) override;
  void readInt(int& value, PhysicalInStream& stream) override;
  void readUnsignedInt(unsigned int& value, PhysicalInStream& stream) override;
  void readFloat(float& value, PhysicalInStream& stream) override;
  void readDouble(double& value, PhysicalInStream& stream) override;
  void readString(std::string& value, PhysicalInStream& stream) override;
  void readBlock(void* data, int size, PhysicalInStream& stream) override;
};

class TextStreamReader final : public StreamReader
{
public:
  void readBool(bool& value, PhysicalInStream& stream) override;
  void readSignedChar(signed char& value, PhysicalInStream& stream) override;
  void readUnsignedChar(unsigned char& value, PhysicalInStream& stream) override;
  void readShort(short& value, PhysicalInStream& stream) override;
  void readUnsignedShort(unsigned short& value, PhysicalInStream& stream) override;
  void readInt(int& value, PhysicalInStream& stream) override;
  void readUnsignedInt(unsigned int& value, PhysicalInStream& stream) override;
  void readFloat(float& value, PhysicalInStream& stream) override;
  void readDouble(double& value, PhysicalInStream& stream) override;
  void readString(std::string& value, PhysicalInStream& stream) override;
  void readBlock(void* data, int size, PhysicalInStream& stream) override;

  void enterObject(PhysicalInStream& stream);
  void leaveObject(PhysicalInStream& stream);

  // Checked reading, for text typed by a person (a debug set): every word
  // must be a whole value of its type (a finite number in range, true or
  // false), the text must not end early and, at finish, nothing may follow
  // the value. The first problem is kept in `problem`; reading goes on
  // harmlessly, and the caller throws the result away.
  void reject(const std::string& what);
  void finish(PhysicalInStream& stream);
  bool checked = false;
  std::string problem;

  char current = ' '; // look-ahead: the last character taken from the stream
  bool atEnd = false;
  std::string token;
  int depth = 0; // brace depth of everything taken so far
  int level = 0; // depth of the object whose members are being read

private:
  void nextChar(PhysicalInStream& stream);
  void skipBlanks(PhysicalInStream& stream);
  void readWord(std::string& word, PhysicalInStream& stream);
  long readSigned(PhysicalInStream& stream, long min, long max);
  unsigned long readUnsigned(PhysicalInStream& stream, unsigned long max);
  void checkNumber(const char* end, bool finite);
};

class OutStream
{
public:
  OutStream(PhysicalOutStream& stream, bool binary);

  void writeLabel(const char* name);
  void writeLabel(const std::string& name) { writeLabel(name.c_str()); }
  void writeObject(Streamable& object);
  void writeData(const void* data, int size);

  BinaryStreamWriter binaryWriter;
  TextStreamWriter textWriter;
  StreamWriter* writer;
  bool binary;
  PhysicalOutStream* stream;
};

class InStream
{
public:
  InStream(PhysicalInStream& stream, bool binary);

  void readObject(Streamable& object);

  // Records a value that breaks its type's rules (an enumerator that does not
  // exist, a list of another length) when reading checked text; else nothing.
  void reject(const std::string& what);
  bool isChecked() const { return !binary && textReader.checked; }

  BinaryStreamReader binaryReader;
  TextStreamReader textReader;
  StreamReader* reader;
  bool binary;
  PhysicalInStream* stream;
};
