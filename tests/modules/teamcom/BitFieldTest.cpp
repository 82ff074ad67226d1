// Bit fields: the bit numbering of owning fields and views, and the codings
// of integers, small floats, field positions and poses.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "math/Common.h"
#include "modules/body/representations/FieldDimensions.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BitFieldPool.h"
#include "modules/teamcom/BoolBitField.h"
#include "modules/teamcom/FloatBitField.h"
#include "modules/teamcom/IntBitField.h"
#include "modules/teamcom/PoseBitField.h"
#include "modules/teamcom/PositionBitField.h"
#include "support/PlayingField.h"

namespace
{
FieldDimensions simulatorField()
{
  FieldDimensions field;
  testsupport::setPlayingField(field);
  return field;
}

// The value a 7-bit confidence field (m 4, e 3, unsigned) reads back.
double confidenceRoundTrip(double value)
{
  BitField buffer(7);
  FloatBitField field(buffer, 0, 4, 3, false);
  field.set(value);
  return field.get();
}
} // namespace

TEST(BitField, ViewsAddressTheBitsOfTheirBuffer)
{
  // 3 bits at bit offset 6: bits 6 and 7 of byte 0 and bit 0 of byte 1.
  unsigned char bytes[3] = {0, 0, 0};
  BitField view(bytes, 6, 3);
  for(int i = 0; i < 3; ++i)
    view.setBit(i, true);
  EXPECT_EQ(bytes[0], 0xC0);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(bytes[2], 0x00);
  view.setBit(1, false);
  EXPECT_EQ(bytes[0], 0x40);
  EXPECT_TRUE(view.getBit(0));
  EXPECT_FALSE(view.getBit(1));
  EXPECT_TRUE(view.getBit(2));

  // A view at offset 10 of a parent starting at bit 7: bit 17 of the
  // buffer, which is bit 1 of the parent's third byte.
  unsigned char more[4] = {0, 0, 0, 0};
  BitField parent(more, 7, 24);
  BitField child(parent, 10, 5);
  child.setBit(0, true);
  EXPECT_EQ(more[2], 0x02);
  EXPECT_TRUE(parent.getBit(10));
  BitField grandChild(child, 0, 1);
  EXPECT_TRUE(grandChild.getBit(0));

  // An owning field starts cleared and sizes its bytes as (size - 1) / 8 + 1.
  BitField owning(17);
  EXPECT_EQ(owning.size(), 17);
  EXPECT_FALSE(owning.isView());
  for(int i = 0; i < 17; ++i)
    EXPECT_FALSE(owning.getBit(i));

  // Longer than a team message: the bytes come from the heap, all bits addressable.
  BitField longField(BitField::inlineBits + 77);
  for(int i = 0; i < longField.size(); i += 5)
    longField.setBit(i, true);
  for(int i = 0; i < longField.size(); ++i)
    EXPECT_EQ(longField.getBit(i), i % 5 == 0) << i;
}

TEST(BitFieldPool, RefillsKeepTheFieldsApartAndCleared)
{
  BitFieldPool pool;
  unsigned char bytes[2] = {0xFF, 0xFF};
  BitField& first = pool.emplace_back(9);
  first.setBits(0, 9, 0x1FF);
  pool.emplace_back(bytes, 3, 4);
  ASSERT_EQ(pool.size(), 2u);
  EXPECT_FALSE(pool[0].isView());
  EXPECT_TRUE(pool[1].isView());
  EXPECT_EQ(pool[1].getBits(0, 4), 0xFu);

  // Shrinking drops the fields from the end only; a larger size changes nothing.
  pool.resize(5);
  EXPECT_EQ(pool.size(), 2u);
  pool.resize(1);
  ASSERT_EQ(pool.size(), 1u);
  EXPECT_EQ(&pool[0], &first);
  EXPECT_EQ(pool.back().getBits(0, 9), 0x1FFu);

  // A field made in a reused slot is new: its own size, cleared.
  pool.clear();
  EXPECT_TRUE(pool.empty());
  BitField& again = pool.emplace_back(20);
  EXPECT_EQ(again.size(), 20);
  EXPECT_EQ(again.getBits(0, 20), 0u);
  pool.emplace_back(3);
  std::vector<BitField*> list{nullptr};
  pool.appendTo(list);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], &pool[0]);
  EXPECT_EQ(list[2], &pool[1]);

  // Moving hands the fields over at their addresses.
  BitField* address = &pool[0];
  BitFieldPool moved(std::move(pool));
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(&moved[0], address);
}

TEST(BitField, IntegersAndFlags)
{
  BitField buffer(40);
  IntBitField four(buffer, 3, 4);
  four.set(19); // higher bits are dropped
  EXPECT_EQ(four.get(), 3);
  EXPECT_EQ(buffer.getBits(0, 8), 3u << 3);

  IntBitField wide(buffer, 7, 32);
  wide.set(-1);
  EXPECT_EQ(static_cast<unsigned>(wide.get()), 0xFFFFFFFFu);

  BoolBitField flag;
  flag.set(true);
  EXPECT_TRUE(flag.get());
  BoolBitField inside(buffer, 39);
  inside.set(false);
  EXPECT_FALSE(buffer.getBit(39));
}

TEST(BitField, ConfidenceCoding)
{
  struct Case
  {
    double value;
    double read;
    unsigned mantissa;
    unsigned exponent;
  };
  for(const Case& c : {Case{0.0, 0.0, 0, 0}, Case{0.01, 0.06640625, 1, 0}, Case{0.05, 0.06640625, 1, 0},
                       Case{0.07, 0.0703125, 2, 0}, Case{0.1, 0.1015625, 10, 0}, Case{0.3, 0.296875, 3, 2},
                       Case{0.5, 0.5, 0, 3}, Case{0.95, 0.9375, 14, 3}, Case{0.99, 1.0, 0, 4},
                       Case{1.0, 1.0, 0, 4}, Case{20.0, 15.5, 15, 7}, Case{-0.5, 0.0, 0, 0},
                       Case{1e-300, 0.06640625, 1, 0}, Case{1e300, 15.5, 15, 7}})
  {
    SCOPED_TRACE(c.value);
    BitField buffer(7);
    FloatBitField field(buffer, 0, 4, 3, false);
    field.set(c.value);
    EXPECT_EQ(field.get(), c.read);
    EXPECT_EQ(buffer.getBits(0, 4), c.mantissa);
    EXPECT_EQ(buffer.getBits(4, 3), c.exponent);
  }

  // What no estimate should hold still codes to something sane: infinity
  // saturates, not a number is stored as 0.
  EXPECT_EQ(confidenceRoundTrip(std::numeric_limits<double>::infinity()), 15.5);
  EXPECT_EQ(confidenceRoundTrip(std::numeric_limits<double>::quiet_NaN()), 0.0);
  EXPECT_EQ(confidenceRoundTrip(std::numeric_limits<double>::denorm_min()), 0.06640625);

  // Signed fields carry the sign in the bit after the exponent.
  BitField buffer(8);
  FloatBitField signedField(buffer, 0, 4, 3, true);
  EXPECT_EQ(signedField.size(), 8);
  signedField.set(-0.3);
  EXPECT_EQ(signedField.get(), -0.296875);
  EXPECT_TRUE(buffer.getBit(7));
  buffer.setBits(0, 8, 0x80); // M = 0, E = 0 with the sign set
  EXPECT_EQ(signedField.get(), -1.0 / 16.0);
}

TEST(BitField, ConfidenceCodingNeverReadsBackZeroOrMore)
{
  // Every positive value below the saturation reads back non-zero and within
  // half a mantissa step of itself.
  for(double value = 0.07; value < 15.0; value *= 1.013)
  {
    const double read = confidenceRoundTrip(value);
    EXPECT_GT(read, 0.0);
    EXPECT_LE(std::abs(read - value), value / 32.0 + 1e-12) << value;
  }
}

TEST(BitField, PositionCoding)
{
  const FieldDimensions field = simulatorField();
  // 14 bits: 7 per axis; a cell is 31/128 m in x and 21/128 m in y.
  PositionBitField position(field, 14);
  position.set(Vector2<>(0.0, 0.0));
  EXPECT_EQ(position.getBits(0, 7), 64u);
  EXPECT_EQ(position.getBits(7, 7), 64u);
  EXPECT_DOUBLE_EQ(position.get().x, 31.0 / 256.0);
  EXPECT_DOUBLE_EQ(position.get().y, 21.0 / 256.0);

  struct Case
  {
    double x;
    unsigned cell;
  };
  // The lower edge is cell 0, the upper edge (and anything beyond) the last
  // cell, never one beyond it.
  for(const Case& c : {Case{-15.5, 0}, Case{-100.0, 0}, Case{15.5, 127}, Case{15.499, 127}, Case{1e9, 127},
                       Case{-std::numeric_limits<double>::infinity(), 0},
                       Case{std::numeric_limits<double>::infinity(), 127},
                       Case{std::numeric_limits<double>::quiet_NaN(), 64}})
  {
    SCOPED_TRACE(c.x);
    position.set(Vector2<>(c.x, 0.0));
    EXPECT_EQ(position.getBits(0, 7), c.cell);
  }
  position.set(Vector2<>(100.0, -100.0));
  EXPECT_DOUBLE_EQ(position.get().x, 15.5 - 31.0 / 256.0);
  EXPECT_DOUBLE_EQ(position.get().y, -10.5 + 21.0 / 256.0);

  // An odd size gives x the extra bit; a view codes the same way.
  BitField buffer(20);
  PositionBitField odd(field, buffer, 3, 15);
  odd.set(Vector2<>(1.0, -2.0));
  EXPECT_EQ(buffer.getBits(3, 8), PositionBitField::encodeCoordinate(1.0, 15.0, 8));
  EXPECT_EQ(buffer.getBits(11, 7), PositionBitField::encodeCoordinate(-2.0, 10.0, 7));
  EXPECT_NEAR(odd.get().x, 1.0, 31.0 / 512.0);
  EXPECT_NEAR(odd.get().y, -2.0, 21.0 / 256.0);
}

TEST(BitField, PoseCoding)
{
  const FieldDimensions field = simulatorField();
  BitField buffer(16);
  PoseBitField pose(field, buffer, 0, 12, 4);
  EXPECT_EQ(pose.size(), 16);

  struct Case
  {
    double rotation;
    unsigned sector;
  };
  // 16 sectors of 22.5 deg from -pi; pi and beyond wrap to the first one.
  for(const Case& c : {Case{-pi, 0}, Case{pi, 0}, Case{-4.0, 0}, Case{10.0, 0}, Case{0.0, 8},
                       Case{pi - 0.01, 15}, Case{fromDegrees(-90.0), 4}, Case{fromDegrees(100.0), 12},
                       Case{std::numeric_limits<double>::quiet_NaN(), 8}})
  {
    SCOPED_TRACE(c.rotation);
    pose.set(Pose2D(c.rotation, 2.0, 3.0));
    EXPECT_EQ(buffer.getBits(12, 4), c.sector);
    EXPECT_DOUBLE_EQ(pose.get().rotation, (c.sector + 0.5) / 16.0 * pi2 - pi);
  }

  // The translation is a 12-bit position: 6 bits per axis.
  pose.set(Pose2D(0.0, 2.0, 3.0));
  EXPECT_EQ(buffer.getBits(0, 6), PositionBitField::encodeCoordinate(2.0, 15.0, 6));
  EXPECT_EQ(buffer.getBits(6, 6), PositionBitField::encodeCoordinate(3.0, 10.0, 6));
  EXPECT_NEAR(pose.get().translation.x, 2.0, 31.0 / 128.0);
  EXPECT_NEAR(pose.get().translation.y, 3.0, 21.0 / 128.0);
}
