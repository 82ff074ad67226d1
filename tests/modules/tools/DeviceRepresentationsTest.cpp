/*
 * Pins down the binary and text forms of the device records. A test fills a record, turns it into
 * bytes with imageOf or into text with toText, reads that into a second record with readImage or
 * fromText, and compares. The number returned by readImage is the count of bytes taken, so it also
 * shows where reading stopped. The microphone tests build their images by hand, which lets the
 * announced size and the carried data disagree, and they keep reading into one record because
 * later checks depend on what the last accepted read left there.
 */
#include "framework/Streams.h"
#include "modules/tools/representations/AudioPredictionRepresentation.h"
#include "modules/tools/representations/ButtonState.h"
#include "modules/tools/representations/LedRequest.h"
#include "modules/tools/representations/MicFrequencies.h"
#include "modules/tools/representations/RobotPercept.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// The device records are wire formats shared with other programs: their
// binary images are checked byte by byte.

using testsupport::fromText;
using testsupport::imageOf;
using testsupport::readImage;
using testsupport::toText;

namespace
{
// Copies with memcpy because the offset need not be aligned for T. There is no range check: offset
// + sizeof(T) must lie within the image.
template <class T> T at(const std::string& image, std::size_t offset)
{
  T value{};
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// The size goes in front as a raw int, followed by the values of the channels in one run. The two
// arguments are deliberately independent, so an image can announce more than it carries.
std::string micImage(int size, const std::vector<double>& values)
{
  std::string image(reinterpret_cast<const char*>(&size), sizeof(size));
  image.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
  return image;
}
} // namespace

TEST(DeviceRepresentations, NamesAndStartValues)
{
  ButtonState buttons;
  MicFrequencies mic;
  LedRequest leds;
  AudioPredictionRepresentation prediction;
  RobotPercept robots;
  EXPECT_STREQ(buttons.getName(), "ButtonState");
  EXPECT_STREQ(mic.getName(), "MicFrequencies");
  EXPECT_STREQ(leds.getName(), "LedRequest");
  EXPECT_STREQ(prediction.getName(), "AudioPredictionRepresentation");
  EXPECT_STREQ(robots.getName(), "RobotPercept");

  EXPECT_EQ(toText(buttons), "[leftFootLeft] false [leftFootRight] false [rightFootLeft] false [rightFootRight] false "
                             "[chest] false [headFront] false [headMiddle] false [headRear] false ");
  EXPECT_EQ(mic.size, 0);
  for(const std::vector<double>& channel : mic.channels)
    EXPECT_TRUE(channel.empty());
  for(float intensity : leds.intensities)
    EXPECT_EQ(intensity, 0.f);
  EXPECT_EQ(leds.colors[18].blue, 0.f);
  EXPECT_EQ(prediction.prediction, 0);
  EXPECT_TRUE(robots.pos.empty());
}

TEST(DeviceRepresentations, ButtonsAreEightBoolsInTableOrder)
{
  ButtonState buttons;
  buttons.leftFootRight = true;
  buttons.chest = true;
  buttons.headRear = true;

  const std::string image = imageOf(buttons);
  // The length 8 is given explicitly because the text begins with a zero byte; without it the
  // string would end up empty. The ones stand at positions 1, 4 and 7, the places of the three
  // buttons set above.
  EXPECT_EQ(image, std::string("\0\1\0\0\1\0\0\1", 8)) << "one byte per button, no names";

  for(bool binary : {false, true})
  {
    ButtonState copy;
    copy.headFront = true; // overwritten
    if(binary)
      EXPECT_EQ(readImage(image, copy), 8);
    else
      fromText(toText(buttons), copy);
    EXPECT_EQ(toText(copy), toText(buttons)) << (binary ? "binary" : "text");
  }
}

TEST(DeviceRepresentations, MicrophoneChannelsFollowTheReceivedSize)
{
  MicFrequencies mic;
  // Size 2: channel 0 first, each channel one block of doubles.
  const std::vector<double> values = {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5};
  const std::string image = micImage(2, values);
  // 4 bytes of size, then 4 channels of 2 doubles: 4 * 2 * 8 = 64.
  ASSERT_EQ(readImage(image, mic), 4 + 64);
  EXPECT_EQ(mic.size, 2);
  EXPECT_EQ(mic.channels[0], (std::vector<double>{0.5, 1.5}));
  // Channel 3 begins at value 3 * 2 = 6 of the run, which is 6.5.
  EXPECT_EQ(mic.channels[3], (std::vector<double>{6.5, 7.5}));
  EXPECT_EQ(imageOf(mic), image) << "written as it was read";

  // The same size again keeps the arrays and overwrites them.
  const double* kept = mic.channels[1].data();
  ASSERT_EQ(readImage(micImage(2, {9, 9, 8, 8, 7, 7, 6, 6}), mic), 68);
  // An unchanged data pointer shows that the array was not allocated anew for an equal size.
  EXPECT_EQ(mic.channels[1].data(), kept);
  EXPECT_EQ(mic.channels[1], (std::vector<double>{8, 8}));

  // Size 0 leaves four empty arrays.
  ASSERT_EQ(readImage(micImage(0, {}), mic), 4);
  EXPECT_EQ(mic.size, 0);
  for(const std::vector<double>& channel : mic.channels)
    EXPECT_TRUE(channel.empty());

  // The text form shows the size; the blocks carry no values there.
  ASSERT_EQ(readImage(image, mic), 68);
  const std::string text = toText(mic);
  // A block is announced by its length in bytes: 2 doubles make 16.
  EXPECT_EQ(text, "[size] 2  \"<binary size=16>\" \"<binary size=16>\" \"<binary size=16>\" \"<binary size=16>\"");
  fromText(text, mic);
  EXPECT_EQ(mic.size, 2);
  EXPECT_EQ(mic.channels[3], (std::vector<double>{6.5, 7.5})) << "read back from text, the values stay";
}

TEST(DeviceRepresentations, MicrophoneSizeBeyondTheReceivedDataIsRefused)
{
  MicFrequencies mic;
  // Sets the state that the refused reads must leave alone: size 1 and the value 4 in channel 3.
  // It takes 4 + 4 * 1 * 8 = 36 bytes.
  ASSERT_EQ(readImage(micImage(1, {1, 2, 3, 4}), mic), 36);

  // The size an image claims, the number of doubles it really carries, and the message expected
  // for that pair.
  struct Case
  {
    int size;
    std::size_t values;
    const char* message;
  };
  // The need is size * 4 channels * 8 bytes: size 2 needs 64, but 4 values bring 32. A size of
  // 1000000000 needs 32000000000 bytes, more than 32 bits can hold, so the product has to be
  // formed in a wider type. A negative size has its own message without any byte count.
  const Case cases[] = {
    {2, 4, "MicFrequencies: refused size 2: 32 bytes of values received, 64 needed.\n"},
    {1000000000, 4, "MicFrequencies: refused size 1000000000: 32 bytes of values received, 32000000000 needed.\n"},
    {-1, 0, "MicFrequencies: refused size -1: sizes cannot be negative.\n"},
  };
  for(const Case& c : cases)
  {
    int read = 0;
    const std::string output = testsupport::ModuleHarness::captureOutput(
      [&] { read = readImage(micImage(c.size, std::vector<double>(c.values, 9.0)), mic); });
    EXPECT_EQ(output, c.message);
    EXPECT_EQ(read, 4) << "only the size was taken";
    EXPECT_EQ(mic.size, 1) << "left as it was";
    EXPECT_EQ(mic.channels[3], std::vector<double>{4});
  }

  // A text "set" cannot carry values; an absurd size there is refused as well.
  const std::string output = testsupport::ModuleHarness::captureOutput([&] { fromText("[size] 2000000000 ", mic); });
  EXPECT_EQ(output, "MicFrequencies: refused size 2000000000 (allowed 0 to 262144).\n");
  EXPECT_EQ(mic.size, 1);
  fromText("[size] 3 ", mic);
  // An allowed size in text resizes the channels although no values come with it.
  EXPECT_EQ(mic.size, 3);
  EXPECT_EQ(mic.channels[2].size(), 3u);
}

// 20 intensities of 4 bytes make 80, 19 colours of three floats make 228, and 4 bytes of padding
// bring the 308 to 312. A change to an array length or to the field order breaks this image.
TEST(DeviceRepresentations, LedRequestIs312BytesInFieldOrder)
{
  LedRequest leds;
  leds.intensities[0] = 0.25f;
  leds.intensities[19] = 1.f;
  leds.colors[0].red = 0.5f;
  leds.colors[0].blue = 0.75f;
  leds.colors[18].blue = 0.125f;

  const std::string image = imageOf(leds);
  ASSERT_EQ(image.size(), 312u);
  EXPECT_EQ(at<float>(image, 0), 0.25f);
  // The last intensity: 19 * 4 = 76.
  EXPECT_EQ(at<float>(image, 76), 1.f);
  EXPECT_EQ(at<float>(image, 80), 0.5f);  // LED 0 red
  EXPECT_EQ(at<float>(image, 88), 0.75f); // LED 0 blue
  // Blue of the last colour: 80 + 18 * 12 + 8 = 304. The fields therefore end at 308, where the
  // padding begins.
  EXPECT_EQ(at<float>(image, 304), 0.125f);
  EXPECT_EQ(image.substr(308), std::string(4, '\0')) << "zero padding";

  LedRequest copy;
  ASSERT_EQ(readImage(image, copy), 312);
  EXPECT_EQ(imageOf(copy), image);
  LedRequest fromTextCopy;
  fromText(toText(leds), fromTextCopy);
  EXPECT_EQ(fromTextCopy.colors[0].blue, 0.75f);
  EXPECT_EQ(fromTextCopy.intensities[19], 1.f);
}

TEST(DeviceRepresentations, AudioPredictionIsEightBytes)
{
  AudioPredictionRepresentation prediction;
  prediction.prediction = 2;
  const std::string image = imageOf(prediction);
  ASSERT_EQ(image.size(), 8u);
  EXPECT_EQ(at<int>(image, 0), 2);
  // The number takes the first four bytes; the other four must be written as zeros.
  EXPECT_EQ(image.substr(4), std::string(4, '\0'));
  AudioPredictionRepresentation copy;
  EXPECT_EQ(readImage(image, copy), 8);
  EXPECT_EQ(copy.prediction, 2);
  EXPECT_EQ(toText(prediction), "[prediction] 2 ");
}

TEST(DeviceRepresentations, RobotPerceptListRoundTrip)
{
  RobotPercept percept;
  percept.pos.emplace_back(1.5, -2.0, 0, Vector2<>(320.0, 240.0), 1);
  percept.pos.emplace_back(-0.25, 3.0, 1, Vector2<>(10.0, 20.0), 0);
  EXPECT_EQ(toText(percept),
            "[pos] 2 {[x] 1.500000 [y] -2.000000 [team] 0 [pointInImage] {[x] 320.000000 [y] 240.000000 }"
            "[imageIndex] 1 }{[x] -0.250000 [y] 3.000000 [team] 1 [pointInImage] {[x] 10.000000 [y] 20.000000 }"
            "[imageIndex] 0 }");

  for(bool binary : {false, true})
  {
    SCOPED_TRACE(binary ? "binary" : "text");
    RobotPercept copy;
    copy.pos.resize(5); // reading replaces the list
    if(binary)
    {
      const std::string image = imageOf(percept);
      // The count, then for each robot x, y, team, the two doubles of the image point and the
      // image index, packed without gaps: 4 + 2 * 40 = 84 bytes.
      EXPECT_EQ(image.size(), 4u + 2u * (8 + 8 + 4 + 16 + 4));
      EXPECT_EQ(readImage(image, copy), static_cast<int>(image.size()));
    }
    else
      fromText(toText(percept), copy);
    ASSERT_EQ(copy.pos.size(), 2u);
    EXPECT_EQ(copy.pos[1].x, -0.25);
    EXPECT_EQ(copy.pos[1].team, 1);
    EXPECT_EQ(copy.pos[0].pointInImage, Vector2<>(320.0, 240.0));
    EXPECT_EQ(copy.pos[0].imageIndex, 1);
  }

  // A count below 1 leaves the list empty.
  const int negative = -3;
  RobotPercept empty;
  empty.pos.resize(1);
  // The image holds nothing but the count, so no robot could be read from it. The count has to be
  // treated as signed; taken as unsigned, -3 would be a huge length.
  readImage(std::string(reinterpret_cast<const char*>(&negative), 4), empty);
  EXPECT_TRUE(empty.pos.empty());
}
