// The say codec: 120 bits as 20 characters of the 64-character alphabet.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PositionBitField.h"
#include "modules/teamcom/RadixConverter.h"
#include "modules/teamcom/SayCodec.h"
#include "support/PlayingField.h"

namespace
{
// The index of a character is the six-bit value it carries: 'a' is 0, 'A' is 26, '1' is 52, '0' is
// 61 and '-' is 63.
const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_-";

// Writes 120 bits through the codec's cursor and returns the text.
std::string encodeBits(SayCodec& codec, const BitField& bits)
{
  // Without the rewind, a second call would find the message full and the write would return -1.
  codec.reset();
  EXPECT_EQ(codec.write(bits), 120);
  std::string text;
  codec.encode(text);
  return text;
}

// The text by plain regrouping: character i is bits 6i..6i+5.
std::string regroup(const BitField& bits)
{
  // Because 64 is 2^6, converting the whole number to base 64 must equal cutting it into six-bit
  // groups, which gives an expected text without using the codec.
  std::string text;
  for(int i = 0; i < 20; ++i)
    text += alphabet[bits.getBits(6 * i, 6)];
  return text;
}
} // namespace

TEST(SayCodec, AlphabetAndCapacity)
{
  SayCodec codec;
  EXPECT_EQ(codec.getAlphabet(), alphabet);
  EXPECT_EQ(codec.capacity(), 120);
}

TEST(SayCodec, KnownTexts)
{
  SayCodec codec;
  BitField bits(120);
  EXPECT_EQ(encodeBits(codec, bits), std::string(20, 'a'));
  // All bits start as ones, so a bit that the read leaves untouched fails the check below.
  for(int i = 0; i < 120; ++i)
    bits.setBit(i, true);
  ASSERT_TRUE(codec.decode(std::string(20, 'a')));
  codec.read(bits);
  for(int i = 0; i < 120; ++i)
    ASSERT_FALSE(bits.getBit(i)) << i;

  for(int i = 0; i < 120; ++i)
    bits.setBit(i, true);
  EXPECT_EQ(encodeBits(codec, bits), std::string(20, '-'));

  BitField low(120);
  low.setBit(0, true);
  EXPECT_EQ(encodeBits(codec, low), "b" + std::string(19, 'a'));

  // Bit 119 is bit 5 of character 19 (6 * 19 + 5), worth 32, and index 32 is 'G'.
  BitField high(120);
  high.setBit(119, true);
  EXPECT_EQ(encodeBits(codec, high), std::string(19, 'a') + "G");

  // A team message header: sender 5, left side, both position cells 64.
  FieldDimensions field;
  testsupport::setPlayingField(field);
  codec.reset();
  IntBitField sender(4);
  sender.set(5);
  BoolBitField left;
  left.set(true);
  PositionBitField position(field, 14);
  position.set(Vector2<>(0.0, 0.0));
  codec.write(sender);
  codec.write(left);
  codec.write(position);
  std::string text;
  codec.encode(text);
  // The sender fills bits 0-3 and the side bit 4, so character 0 is 5 + 16 = 21, 'v'. The 7-bit
  // cells start at bits 5 and 12, and 64 sets only their top bits: bit 11 is worth 32 in character
  // 1, 'G', and bit 18 is worth 1 in character 3, 'b'.
  EXPECT_EQ(text, "vGab" + std::string(16, 'a'));

  ASSERT_TRUE(codec.decode(text));
  IntBitField senderRead(4);
  codec.read(senderRead);
  EXPECT_EQ(senderRead.get(), 5);
  EXPECT_EQ(codec.position(), 4);
}

TEST(SayCodec, RoundTripsOverTheWholeAlphabet)
{
  SayCodec codec;
  std::mt19937 random(17);
  std::uniform_int_distribution<int> character(0, 63);
  for(int trial = 0; trial < 2000; ++trial)
  {
    // Texts to bits and back.
    std::string heard(20, 'a');
    for(char& c : heard)
      c = alphabet[static_cast<std::size_t>(character(random))];
    ASSERT_TRUE(codec.decode(heard));
    BitField bits(120);
    ASSERT_EQ(codec.read(bits), 120);
    EXPECT_EQ(regroup(bits), heard);
    std::string said;
    // There is no reset after the read: reading moves the cursor but must leave the message bits
    // in place.
    codec.encode(said);
    EXPECT_EQ(said, heard);

    // Bits to text and back, in pieces of odd sizes through the cursor.
    BitField message(120);
    for(int i = 0; i < 120; ++i)
      message.setBit(i, (random() & 1) != 0);
    codec.reset();
    int at = 0;
    // The sizes add up to 120 and the pieces start at bits 0, 1, 8, 21, 53 and 72, so writes also
    // begin in the middle of a character.
    for(int size : {1, 7, 13, 32, 19, 48})
    {
      BitField piece(message, at, size);
      ASSERT_EQ(codec.write(piece), size);
      at += size;
    }
    std::string text;
    codec.encode(text);
    EXPECT_EQ(text, regroup(message));
    ASSERT_TRUE(codec.decode(text));
    BitField back(120);
    codec.read(back);
    for(int i = 0; i < 120; ++i)
      ASSERT_EQ(back.getBit(i), message.getBit(i)) << "bit " << i;
  }
}

TEST(SayCodec, RejectsForeignCharactersAndOverlongTexts)
{
  SayCodec codec;
  std::string text(20, 'a');
  // Where char is signed, '\x80' and '\xff' are negative, so they also test how the lookup treats
  // values below zero.
  for(char bad : {' ', '.', '(', ')', '\0', '\n', '\x80', '\xff', '+', '='})
  {
    text[7] = bad;
    EXPECT_FALSE(codec.decode(text)) << static_cast<int>(static_cast<unsigned char>(bad));
  }
  // Each character is valid here; the length alone is the reason to refuse.
  EXPECT_FALSE(codec.decode(std::string(21, 'a')));
  EXPECT_FALSE(codec.decode(std::string(1000, 'a')));
  EXPECT_TRUE(codec.decode(std::string(20, '-')));
}

TEST(SayCodec, TheCursorStaysInsideTheMessage)
{
  SayCodec codec;
  ASSERT_TRUE(codec.decode(std::string(20, '-')));
  BitField first(100);
  EXPECT_EQ(codec.read(first), 100);
  // 100 + 21 is one bit too many: the read is refused whole and the cursor stays, so the last 20
  // bits remain readable.
  BitField tooLong(21);
  EXPECT_EQ(codec.read(tooLong), -1);
  EXPECT_EQ(codec.position(), 100);
  BitField rest(20);
  EXPECT_EQ(codec.read(rest), 20);
  BitField one(1);
  EXPECT_EQ(codec.read(one), -1);

  codec.reset();
  BitField all(120);
  EXPECT_EQ(codec.write(all), 120);
  EXPECT_EQ(codec.write(one), -1);
}

TEST(SayCodec, RadixConversionIsHornersScheme)
{
  // 3 digits: 0x0201ff in base 256 is 131583 = 32*64^2 + 7*64 + 63.
  RadixConverter converter(3);
  converter[0] = 0xff;
  converter[1] = 0x01;
  converter[2] = 0x02;
  converter.convert(256, 64);
  EXPECT_EQ(converter[0], 63);
  EXPECT_EQ(converter[1], 7);
  EXPECT_EQ(converter[2], 32);
  // The way back loses nothing, as 131583 is below 64^3 = 262144.
  converter.convert(64, 256);
  EXPECT_EQ(converter[0], 0xff);
  EXPECT_EQ(converter[1], 0x01);
  EXPECT_EQ(converter[2], 0x02);

  // Base 10 keeps the number modulo 10^n.
  RadixConverter decimal(2);
  decimal[0] = 0x39;
  decimal[1] = 0x30; // 12345
  // Two digits keep 12345 mod 100 = 45, lowest digit first.
  decimal.convert(256, 10);
  EXPECT_EQ(decimal[0], 5);
  EXPECT_EQ(decimal[1], 4);
}
