#pragma once

// Builds and takes apart say texts for the tests, with the program's own
// frame and codec: what a teammate (or anyone else on the field) would say.

#include <memory>
#include <string>
#include <vector>

#include "math/Pose2D.h"
#include "math/Vector2.h"
#include "modules/teamcom/BitField.h"
#include "modules/teamcom/BitFieldPool.h"

/** The 23-bit ball chunk of belief sharing. */
std::unique_ptr<BitField> ballChunk(const Vector2<>& absPos, double confidence);
/** A robot chunk of belief sharing (17 + t + r bits). */
std::unique_ptr<BitField> robotChunk(bool teammate, int number, double confidence, int fallDirection,
                                     const Pose2D& pose, int t = 12, int r = 4);
/** The chunk with the channel id in front, as the multiplexer sends it. */
std::unique_ptr<BitField> onChannel(const BitField& chunk, int channel = 0);

/** A whole say text with these chunks (already carrying their channel ids). */
std::string sayText(int sender, bool leftSide, const Vector2<>& position, const std::vector<const BitField*>& chunks);

struct DecodedMessage
{
  bool valid = false;
  int sender = -1;
  bool leftSide = false;
  Vector2<> position;
  BitFieldPool chunks; // still with their channel ids
};

/** Decodes a text as a robot of the given side reads it. */
DecodedMessage decodeSayText(const std::string& text, bool ownLeftSide = true);

/** A decoded robot chunk (without channel id). */
struct RobotReport
{
  bool teammate = false;
  int number = 0;
  double confidence = 0.0;
  int fallDirection = 0;
  Pose2D pose;
};
RobotReport readRobotChunk(const BitField& chunk, int first = 0, int t = 12, int r = 4);

struct BallReport
{
  Vector2<> absPos;
  double confidence = 0.0;
};
BallReport readBallChunk(const BitField& chunk, int first = 0);

/** The direction (rad) in which the server reports a speaker at `speaker` to a listener at
 * `listener`: the field bearing from the listener to the speaker; the listener's heading does not enter. */
double heardDirection(const Pose2D& listener, const Vector2<>& speaker);
