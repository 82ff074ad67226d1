/*
 * Checks unsignedAngle on vector pairs with known angles, among them reversed order, unequal
 * lengths, opposite directions and zero vectors.
 */
#include "math/Common.h"
#include "math/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(UnsignedAngleTest, BetweenZeroAndPiWhateverTheOrderAndLength)
{
  struct Case
  {
    Vector2<> a, b;
    double expected;
  };
  const Case cases[] = {
    {{1.0, 0.0}, {0.0, 3.0}, pi_2},
    {{0.0, 3.0}, {1.0, 0.0}, pi_2},
    {{2.0, 2.0}, {-5.0, 0.0}, 3.0 * pi_4},
    {{1.0, 0.0}, {1.0, -1.0}, pi_4},
    {{-1.0, 0.0}, {1.0, 0.0}, pi},
    // Nearly parallel: the computed cosine may exceed 1 by rounding.
    {{0.1, 0.3}, {0.1 * 7.0, 0.3 * 7.0}, 0.0},
    {{0.1, 0.3}, {-0.1 * 7.0, -0.3 * 7.0}, pi},
  };
  for(const Case& c : cases)
  {
    const float angle = unsignedAngle(c.a, c.b);
    EXPECT_FALSE(std::isnan(angle));
    // Near a cosine of 1 the angle grows like sqrt(2 * error), so an error of 1e-8 in the cosine
    // already shifts it by about 1.4e-4.
    EXPECT_NEAR(angle, c.expected, 2e-4) << c.a.x << "," << c.a.y << " " << c.b.x << "," << c.b.y;
  }
}

TEST(UnsignedAngleTest, ZeroVectorCountsAsStraightAhead)
{
  EXPECT_EQ(unsignedAngle(Vector2<>(), Vector2<>(1.0, 2.0)), 0.f);
  EXPECT_EQ(unsignedAngle(Vector2<>(-3.0, 0.5), Vector2<>()), 0.f);
  EXPECT_EQ(unsignedAngle(Vector2<>(), Vector2<>()), 0.f);
}
