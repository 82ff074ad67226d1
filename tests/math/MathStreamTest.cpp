/*
 * Writes math types in the text and the binary stream form and compares the outcome with fixed
 * text, fixed byte counts or the object read back. Text goes through toText and fromText, binary
 * through binaryRoundTrip, which fills a buffer from one object and reads it into another. Text
 * keeps six decimals, so its round trips use values that survive this or allow a tolerance, while
 * the binary ones demand exact equality.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "math/Pose2D.h"
#include "math/Pose3D.h"
#include "math/Range.h"
#include "math/Vector.h"
#include "support/RoundTrip.h"

using testsupport::fromText;
using testsupport::toText;

namespace
{
  TEST(MathStreams, TextForm)
  {
    Pose2D pose(0, 1, 2);
    Vector2<int> vi(3, -4);
    // 65 is the character code of 'A': a signed char has to appear in the text as a number, not as
    // a character.
    Vector3<signed char> vc(1, -2, 65);
    Range<float> range(-15.f, 13.f);
    Vector<3, int> v3(1, 2, 3);
    // -1e-7 vanishes at six decimals but keeps its sign, hence the expected "-0.000000".
    Vector<2, double> v2(0.5, -1e-7);
    Pose3D pose3(RotationMatrix(), Vector3<>(0.25, 0, -1));
    const struct
    {
      Streamable* object;
      const char* text;
    } cases[] = {
      {&pose, "[rotation] 0.000000 [x] 1.000000 [y] 2.000000 "},
      {&vi, "[x] 3 [y] -4 "},
      {&vc, "[x] 1 [y] -2 [z] 65 "},
      {&range, "[min] -15.000000 [max] 13.000000 "},
      {&v3, "[0] 1 [1] 2 [2] 3 "},
      {&v2, "[0] 0.500000 [1] -0.000000 "},
      // Braces around the rotation, each of its columns and the translation.
      {&pose3, "[rotation] {[c[0]] {[x] 1.000000 [y] 0.000000 [z] 0.000000 }"
               "[c[1]] {[x] 0.000000 [y] 1.000000 [z] 0.000000 }"
               "[c[2]] {[x] 0.000000 [y] 0.000000 [z] 1.000000 }}"
               "[translation] {[x] 0.250000 [y] 0.000000 [z] -1.000000 }"},
    };
    for(const auto& c : cases)
      EXPECT_EQ(toText(*c.object), c.text);
  }

  TEST(MathStreams, TextRoundTrip)
  {
    const Pose3D pose3(RotationMatrix::fromRollPitchYaw(0.5, -0.25, 2.0), Vector3<>(0.125, -2, 3.5));
    Pose3D pose3Back;
    fromText(toText(const_cast<Pose3D&>(pose3)), pose3Back);
    for(int j = 0; j < 3; ++j)
      for(int i = 0; i < 3; ++i)
        EXPECT_NEAR(pose3Back.rotation[j][i], pose3.rotation[j][i], 5e-7); // six decimals
    // 0.125, -2 and 3.5 fit in six decimals without loss, so the translation is compared exactly,
    // unlike the rotation above.
    EXPECT_EQ(pose3Back.translation, pose3.translation);

    Pose2D pose(-0.5, 1.25, 2);
    Pose2D poseBack;
    fromText(toText(pose), poseBack);
    EXPECT_EQ(poseBack, pose);

    // -128 and 127 are the ends of signed char; reading them back must neither overflow nor stop
    // at a character.
    Vector3<signed char> vc(-128, 0, 127);
    Vector3<signed char> vcBack;
    fromText(toText(vc), vcBack);
    EXPECT_EQ(vcBack, vc);
  }

  // Writes the object in the binary format and reads it into a fresh one;
  // returns the byte count written and checks that reading takes as many.
  template <class T>
  int binaryRoundTrip(T& object, T& copy)
  {
    // Must hold the largest object passed in, which is Pose3D with 96 bytes.
    char buffer[256];
    const int written = object.writeToBuffer(buffer);
    EXPECT_EQ(copy.readFromBuffer(buffer), written);
    return written;
  }

  TEST(MathStreams, BinaryRoundTripRestoresEveryField)
  {
    {
      // Three doubles make 24 bytes. The 1e-9 would be lost in the text form.
      Pose2D a(0.75, -3.5, 1e-9), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 24);
      EXPECT_EQ(b, a);
    }
    {
      Pose3D a(RotationMatrix::fromRollPitchYaw(0.1, 0.2, 0.3), Vector3<>(1, -2, 1e-12)), b(1, 1, 1);
      EXPECT_EQ(binaryRoundTrip(a, b), 96);
      EXPECT_EQ(b, a);
    }
    {
      Vector3<> a(1.5, -2.5, 3e300), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 24);
      EXPECT_EQ(b, a);
    }
    {
      // One byte per element, with no padding between or after them.
      Vector3<signed char> a(-7, 8, 9), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 3);
      EXPECT_EQ(b, a);
    }
    {
      // -70000 does not fit into 16 bits, so a narrower element would show up here.
      Vector2<int> a(-70000, 8), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 8);
      EXPECT_EQ(b, a);
    }
    {
      Range<float> a(-15.f, 13.f), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 8);
      EXPECT_EQ(b, a);
    }
    {
      Range<> a(-0.5, 1e10), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 16);
      EXPECT_EQ(b, a);
    }
    {
      Matrix3x3<> a(Vector3<>(1, 2, 3), Vector3<>(4, 5, 6), Vector3<>(7, 8, 9)), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 72);
      EXPECT_EQ(b, a);
    }
    {
      Vector<4, float> a(1.f, -2.f, 3.5f, 1e-30f), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 16);
      EXPECT_EQ(b, a);
    }
    {
      Vector<2, int> a(-1, 1 << 30), b;
      EXPECT_EQ(binaryRoundTrip(a, b), 8);
      EXPECT_EQ(b, a);
    }
  }

  TEST(MathStreams, Pose3DBinaryLayout)
  {
    // The nine rotation elements column by column, then x, y, z.
    Pose3D pose(RotationMatrix(Vector3<>(1, 2, 3), Vector3<>(4, 5, 6), Vector3<>(7, 8, 9)), Vector3<>(10, 11, 12));
    char buffer[96];
    // An assertion rather than an expectation, because the copy below reads all 96 bytes.
    ASSERT_EQ(pose.writeToBuffer(buffer), 96);
    double values[12];
    std::memcpy(values, buffer, sizeof(values));
    // Element i was set to i + 1, so a swapped order shows at once: values[3] must be 4, the top
    // of the second column.
    for(int i = 0; i < 12; ++i)
      EXPECT_EQ(values[i], i + 1.0);
  }
} // namespace
