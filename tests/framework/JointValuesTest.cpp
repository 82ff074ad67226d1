/*
 * Checks the joint array's default values, its memory layout and its arithmetic, both on whole
 * arrays and on single entries. The arithmetic tests build their inputs so that the expected
 * result of each entry follows from its index. Angle, speed and hardness are combined, while the
 * two integers follow rules of their own: interpolation zeroes them, and scaling, sums and
 * differences keep those of the left operand.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "framework/JointValues.h"

namespace
{
  TEST(JointValues, Defaults)
  {
    const JointValues j;
    for(int i = 0; i < 22; ++i)
    {
      EXPECT_EQ(j[i].angle, 0.f) << i;
      EXPECT_EQ(j[i].hardness, 1.f) << i;
    }
    // The last four entries differ from the 22 before them: their hardness is below 1, and 22 and
    // 24 start at opposite angles.
    const struct
    {
      int index;
      float angle, hardness;
    } extra[] = {{22, -1.5707964f, 0.35f}, {23, 0.f, 0.3f}, {24, 1.5707964f, 0.35f}, {25, 0.f, 0.3f}};
    for(const auto& e : extra)
    {
      EXPECT_EQ(j[e.index].angle, e.angle) << e.index;
      EXPECT_EQ(j[e.index].hardness, e.hardness) << e.index;
    }
    for(const JointValue& v : j.values)
    {
      EXPECT_EQ(v.speed, 0.f);
      EXPECT_EQ(v.reserved1, 0);
      EXPECT_EQ(v.reserved2, 0);
    }
  }

  TEST(JointValues, LayoutIsTheTransferredForm)
  {
    // Representations move joint arrays as raw bytes: 26 entries of three
    // floats and two ints, entry i at byte 20 * i.
    EXPECT_EQ(sizeof(JointValues), 520u);
    EXPECT_EQ(offsetof(JointValue, hardness), 8u);
    EXPECT_EQ(offsetof(JointValue, reserved2), 16u);
    JointValues j;
    EXPECT_EQ(reinterpret_cast<const char*>(&j[25]) - reinterpret_cast<const char*>(&j), 500);
    EXPECT_EQ(&j.get(7), &j[7]);
  }

  // Angle rises and speed falls with the index, so a mixed-up entry or field changes the result.
  // For filled(2, -1, 1, 9), entry 3 is {5, -4, 1, 12, -9}.
  JointValues filled(float angle, float speed, float hardness, int integer)
  {
    JointValues j;
    for(int i = 0; i < JointValues::numOfEntries; ++i)
      j[i] = JointValue{angle + i, speed - i, hardness, integer + i, -integer};
    return j;
  }

  TEST(JointValues, Interpolate)
  {
    const JointValues a = filled(0.f, 1.f, 0.f, 7);
    const JointValues b = filled(2.f, -1.f, 1.f, 9);
    const struct
    {
      // t is not clamped: -0.5 and 2.0 extrapolate beyond a and b.
      double t;
      float hardness;
    } cases[] = {{0.0, 0.f}, {0.5, 0.5f}, {1.0, 1.f}, {-0.5, -0.5f}, {2.0, 2.f}};
    for(const auto& c : cases)
    {
      const JointValues r = JointValues::interpolate(a, b, c.t);
      for(int i = 0; i < JointValues::numOfEntries; ++i) // the extra entries too
      {
        // Entry i goes from i to i + 2, so entry 3 at t = -0.5 gives 2.
        EXPECT_FLOAT_EQ(r[i].angle, static_cast<float>(i + 2.0 * c.t)) << i;
        EXPECT_FLOAT_EQ(r[i].speed, static_cast<float>(1 - i - 2.0 * c.t)) << i;
        EXPECT_FLOAT_EQ(r[i].hardness, c.hardness) << i;
        // Both inputs carry nonzero integers here, so a copy from either would fail.
        EXPECT_EQ(r[i].reserved1, 0);
        EXPECT_EQ(r[i].reserved2, 0);
      }
    }

    // The difference is taken in float: 1 - 1e8 rounds to -1e8 there, so even
    // t = 1 lands on 0 rather than on b's 1.
    JointValues big = a, small = a;
    big[0].angle = 1e8f;
    small[0].angle = 1.f;
    EXPECT_EQ(JointValues::interpolate(big, small, 1.0)[0].angle, 0.f);
  }

  TEST(JointValues, WeightedSumAndDifference)
  {
    const JointValues a = filled(1.f, 2.f, 1.f, 5);
    const JointValues b = filled(3.f, 0.f, 0.5f, 11);

    // The combination blends: 0.25 * a + 0.75 * b, hardness included.
    JointValues blended = a * 0.25f;
    blended += b * 0.75f;
    for(int i = 0; i < JointValues::numOfEntries; ++i)
    {
      EXPECT_FLOAT_EQ(blended[i].angle, 0.25f * (1 + i) + 0.75f * (3 + i)) << i;
      EXPECT_FLOAT_EQ(blended[i].speed, 0.25f * (2 - i) + 0.75f * (0 - i)) << i;
      // 0.25 * 1 + 0.75 * 0.5 = 0.625.
      EXPECT_FLOAT_EQ(blended[i].hardness, 0.625f) << i;
      EXPECT_EQ(blended[i].reserved1, 5 + i); // the scaled copy keeps a's integers
      EXPECT_EQ(blended[i].reserved2, -5);
    }

    const JointValues d = b - a;
    for(int i = 0; i < JointValues::numOfEntries; ++i)
    {
      // Exact comparison works because these small whole numbers and halves have exact float
      // representations.
      EXPECT_EQ(d[i].angle, 2.f);
      EXPECT_EQ(d[i].speed, -2.f);
      EXPECT_EQ(d[i].hardness, -0.5f);
      EXPECT_EQ(d[i].reserved1, 11 + i);
      EXPECT_EQ(d[i].reserved2, -11);
    }

    // Equal operands must give hardness 1 - 1 = 0, not the default of 1.
    JointValues defaults, withIntegers;
    withIntegers[3].reserved1 = 4;
    const JointValues zero = withIntegers - defaults;
    for(const JointValue& v : zero.values)
    {
      EXPECT_EQ(v.angle, 0.f);
      EXPECT_EQ(v.speed, 0.f);
      EXPECT_EQ(v.hardness, 0.f);
    }
    EXPECT_EQ(zero[3].reserved1, 4);
  }

  TEST(JointValue, EntryOperators)
  {
    const JointValue a{1.f, 2.f, 0.5f, 3, 4};
    const JointValue b{0.5f, -1.f, 0.25f, 9, 9};
    const JointValue scaled = a * 2.f;
    EXPECT_EQ(scaled.angle, 2.f);
    EXPECT_EQ(scaled.speed, 4.f);
    EXPECT_EQ(scaled.hardness, 1.f);
    EXPECT_EQ(scaled.reserved1, 3);
    EXPECT_EQ(scaled.reserved2, 4);
    // The integers stay 3 and 4 from a; adding would give 12 and 13.
    const JointValue sum = a + b;
    EXPECT_EQ(sum.angle, 1.5f);
    EXPECT_EQ(sum.speed, 1.f);
    EXPECT_EQ(sum.hardness, 0.75f);
    EXPECT_EQ(sum.reserved1, 3);
    EXPECT_EQ(sum.reserved2, 4);
  }
} // namespace
