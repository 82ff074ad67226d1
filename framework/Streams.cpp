#include "framework/Streams.h"
#include "framework/Streamable.h"

// Placeholder bodies; replaced by the real implementation.
BufferStream::BufferStream(void* buffer, int capacity) : buffer(static_cast<char*>(buffer)), capacity(capacity) {}
BufferStream::BufferStream(const void* buffer, int capacity) : buffer(static_cast<char*>(const_cast<void*>(buffer))), capacity(capacity) {}
void BufferStream::write(const void*, int) {}
void BufferStream::read(void*, int) {}
bool BufferStream::eof() const { return true; }
long long BufferStream::remaining() const { return -1; }
StringStream::StringStream(std::string& string) : string(&string), size(static_cast<int>(string.size())) {}
void StringStream::write(const void*, int) {}
void StringStream::read(void*, int) {}
bool StringStream::eof() const { return true; }
long long StringStream::remaining() const { return 0; }
#define W(C, F, T) void C::F(T, PhysicalOutStream&) {}
#define R(C, F, T) void C::F(T&, PhysicalInStream&) {}
#define ALL(X, C) X(C, writeBool, bool) X(C, writeSignedChar, signed char) X(C, writeUnsignedChar, unsigned char) \
  X(C, writeShort, short) X(C, writeUnsignedShort, unsigned short) X(C, writeInt, int) X(C, writeUnsignedInt, unsigned int) \
  X(C, writeFloat, float) X(C, writeDouble, double) X(C, writeString, const std::string&)
#define ALLR(X, C) X(C, readBool, bool) X(C, readSignedChar, signed char) X(C, readUnsignedChar, unsigned char) \
  X(C, readShort, short) X(C, readUnsignedShort, unsigned short) X(C, readInt, int) X(C, readUnsignedInt, unsigned int) \
  X(C, readFloat, float) X(C, readDouble, double) X(C, readString, std::string)
ALL(W, BinaryStreamWriter)
ALL(W, TextStreamWriter)
ALLR(R, BinaryStreamReader)
ALLR(R, TextStreamReader)
void BinaryStreamWriter::writeBlock(const void*, int, PhysicalOutStream&) {}
void TextStreamWriter::writeBlock(const void*, int, PhysicalOutStream&) {}
void BinaryStreamReader::readBlock(void*, int, PhysicalInStream&) {}
void TextStreamReader::readBlock(void*, int, PhysicalInStream&) {}
TextStreamReader::TextStreamReader() {}
void TextStreamReader::enterObject(PhysicalInStream&) {}
void TextStreamReader::leaveObject(PhysicalInStream&) {}
OutStream::OutStream(PhysicalOutStream& stream, bool binary) : writer(binary ? static_cast<StreamWriter*>(&binaryWriter) : &textWriter), binary(binary), stream(&stream) {}
void OutStream::writeLabel(const char*) {}
void OutStream::writeObject(Streamable&) {}
void OutStream::writeData(const void*, int) {}
InStream::InStream(PhysicalInStream& stream, bool binary) : reader(binary ? static_cast<StreamReader*>(&binaryReader) : &textReader), binary(binary), stream(&stream) {}
void InStream::readObject(Streamable&) {}
