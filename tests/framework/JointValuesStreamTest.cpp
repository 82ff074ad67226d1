/*
 * Round-trips a struct holding a bool and a joint array through a byte buffer, checking that the
 * array travels as an unchanged memory image.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "framework/JointValues.h"
#include "framework/Streamable.h"

namespace
{
  STREAMABLE(JointSample,
    (bool, active, false),
    (JointValues, joints))
  END_STREAMABLE

  TEST(JointValuesStream, MovedAsItsRawBytes)
  {
    JointSample sample;
    sample.active = true;
    for(int i = 0; i < JointValues::numOfEntries; ++i)
      sample.joints[i] = JointValue{0.1f * i, -0.5f * i, 0.03f * i, i, -i};

    char buffer[600];
    // One byte for the bool plus 26 * 20 for the joints.
    ASSERT_EQ(sample.writeToBuffer(buffer), 1 + 520);
    EXPECT_EQ(std::memcmp(buffer + 1, &sample.joints, 520), 0);

    JointSample back;
    ASSERT_EQ(back.readFromBuffer(buffer), 521);
    EXPECT_TRUE(back.active);
    EXPECT_EQ(std::memcmp(&back.joints, &sample.joints, 520), 0); // integers included
  }
} // namespace
