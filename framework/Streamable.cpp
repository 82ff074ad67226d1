#include "framework/Streamable.h"

int Streamable::readFromBuffer(const void*) { return 0; }
int Streamable::writeToBuffer(void*) { return 0; }
int Streamable::readFromBufferChecked(const void*, int) { return 0; }
int Streamable::writeToBufferChecked(void*, int) { return 0; }
#define S(T) void streamValue(InStream*, OutStream*, T&) {}
S(bool) S(char) S(signed char) S(unsigned char) S(short) S(unsigned short) S(int) S(unsigned int) S(float) S(double) S(std::string)
int vt::limitListCount(InStream*, int count) { return count; }
