/*
 * Carries bit fields in a short text by treating the buffer as one large number, in base 256 as
 * bits and in the alphabet's base as text. Writing goes reset(), write(), encode(); reading goes
 * decode(), then read() with the same field sizes.
 */
#include "modules/teamcom/SayCodec.h"

#include <cmath>

#include "modules/teamcom/BitField.h"

// The alphabet has 26 + 26 + 9 + 3 = 64 characters, about 6 bits each.
SayCodec::SayCodec()
  : alphabet(std::string("abcdefghijklmnopqrstuvwxyz") + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + "123456789" + "0_-"),
    base(static_cast<int>(alphabet.size())),
    bitCapacity(static_cast<int>(std::log(std::pow(static_cast<double>(base), numOfCharacters)) / std::log(2.0))),
    converter(numOfCharacters)
{
  for(int& index : reverse)
    index = -1;
  for(int i = 0; i < base; ++i)
    reverse[static_cast<unsigned char>(alphabet[static_cast<std::size_t>(i)])] = i;
}

void SayCodec::reset()
{
  converter.clear();
  cursor = 0;
}

int SayCodec::write(const BitField& field)
{
  if(field.size() < 0 || field.size() > bitCapacity - cursor)
    return -1;
  BitField(converter.data(), cursor, field.size()).copyFrom(field);
  cursor += field.size();
  return field.size();
}

int SayCodec::read(BitField& field)
{
  if(field.size() < 0 || field.size() > bitCapacity - cursor)
    return -1;
  field.copyFrom(BitField(converter.data(), cursor, field.size()));
  cursor += field.size();
  return field.size();
}

void SayCodec::encode(std::string& text)
{
  // Afterwards the converter holds alphabet indices instead of bits, so reset() must precede the
  // next write().
  converter.convert(256, base);
  text.resize(numOfCharacters);
  for(int i = 0; i < numOfCharacters; ++i)
    text[static_cast<std::size_t>(i)] = alphabet[converter[i]];
}

bool SayCodec::decode(const std::string& text)
{
  converter.clear();
  cursor = 0;
  if(text.size() > static_cast<std::size_t>(numOfCharacters))
    return false;
  // A shorter text reads as if filled up with 'a', the character for digit 0.
  for(std::size_t i = 0; i < text.size(); ++i)
  {
    const int index = reverse[static_cast<unsigned char>(text[i])];
    if(index < 0)
      return false;
    converter[static_cast<int>(i)] = static_cast<unsigned char>(index);
  }
  converter.convert(base, 256);
  return true;
}
