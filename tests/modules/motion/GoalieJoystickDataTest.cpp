// The joystick state the goalie motion reads travels between programs as one
// raw 96-byte record; its layout is fixed.

#include "modules/tools/representations/JoystickData.h"

#include <gtest/gtest.h>

#include <cstring>

// Sets one element per field, so that each expected byte offset shows up on its own in the image,
// then reads the image back into a fresh object.
TEST(GoalieJoystickDataTest, RawRecordLayoutAndRoundTrip)
{
  JoystickData data;
  EXPECT_FALSE(data.connected);
  for(double axis : data.axes)
    EXPECT_EQ(axis, 0.0);

  data.connected = true;
  data.axes[3] = -0.5;
  data.buttons[11] = true;
  data.released[0] = true;

  unsigned char image[200];
  // The non-zero fill shows which bytes get written: byte 1 must come out as 0, not 0xaa.
  std::memset(image, 0xaa, sizeof(image));
  ASSERT_EQ(data.writeToBufferChecked(image, sizeof(image)), 96);
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(image[1], 0);
  double axis3;
  // The axes start at byte 8, so axis 3 lies at 8 + 24 = 32.
  std::memcpy(&axis3, image + 8 + 3 * 8, sizeof(axis3));
  EXPECT_EQ(axis3, -0.5);
  EXPECT_EQ(image[56 + 11], 1);
  EXPECT_EQ(image[80], 1);

  JoystickData copy;
  ASSERT_EQ(copy.readFromBufferChecked(image, 96), 96);
  EXPECT_TRUE(copy.connected);
  EXPECT_EQ(copy.axes[3], -0.5);
  EXPECT_TRUE(copy.buttons[11]);
  EXPECT_FALSE(copy.buttons[10]);
  EXPECT_TRUE(copy.released[0]);
  EXPECT_EQ(copy.getSize(), static_cast<int>(sizeof(JoystickData)));
}
