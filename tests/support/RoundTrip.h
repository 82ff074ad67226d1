#pragma once

// A representation (or any object with serialize(InStream*, OutStream*)) in
// the text and binary forms of the streams, for round-trip tests:
//
//   RobotPose copy;
//   fromText(toText(pose), copy);
//   EXPECT_EQ(toBinary(copy), toBinary(pose));

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Streamable.h"
#include "framework/Streams.h"

namespace testsupport
{
/** The text form: "[label] value " for every field, nested objects in braces. */
template <class T> std::string toText(T& object)
{
  std::string text;
  StringStream stream(text);
  OutStream out(stream, false);
  object.serialize(nullptr, &out);
  return text;
}

/** Reads the object from its text form. */
template <class T> void fromText(const std::string& text, T& object)
{
  std::string copy = text;
  StringStream stream(copy);
  InStream in(stream, false);
  object.serialize(&in, nullptr);
}

/** The binary form as the streams write it. */
template <class T> std::string toBinary(T& object)
{
  std::string bytes;
  StringStream stream(bytes);
  OutStream out(stream, true);
  object.serialize(nullptr, &out);
  return bytes;
}

/** Reads the object from its binary form. */
template <class T> void fromBinary(const std::string& bytes, T& object)
{
  std::string copy = bytes;
  StringStream stream(copy);
  InStream in(stream, true);
  object.serialize(&in, nullptr);
}

/** The image a transfer sends (writeToBufferChecked); an image that cannot be written fails the test and is empty. */
inline std::string imageOf(Streamable& object)
{
  std::vector<char> buffer(65536);
  const int size = object.writeToBufferChecked(buffer.data(), static_cast<int>(buffer.size()));
  EXPECT_GT(size, 0) << "no image written";
  return std::string(buffer.data(), static_cast<std::size_t>(size < 0 ? 0 : size));
}

/** Reads an image as a transfer does (readFromBufferChecked): the bytes taken, or -1. */
inline int readImage(const std::string& image, Streamable& object)
{
  return object.readFromBufferChecked(image.data(), static_cast<int>(image.size()));
}
} // namespace testsupport
