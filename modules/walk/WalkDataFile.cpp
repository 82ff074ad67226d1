/*
 * Decodes fixed-size binary records into walk states and actions. readWalkDataFile reads one whole
 * record at a time and hands its start to decodeWalkState and a later part to decodeWalkAction,
 * which pick each number from a fixed offset through the small read helpers. The decoders take no
 * length, so the caller must supply at least walkStateSize or walkActionSize bytes.
 */
#include "modules/walk/WalkDataFile.h"

#include "framework/Controller.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
  double readDouble(const unsigned char* bytes, std::size_t offset)
  {
    // Copying the bytes works at any alignment, which reading through a cast pointer would not.
    double value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
  }

  std::int32_t readInt(const unsigned char* bytes, std::size_t offset)
  {
    std::int32_t value;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
  }

  // Stored Vector2/Vector3: an 8-byte header word, then the coordinates.
  Vector2<> readVector2(const unsigned char* bytes, std::size_t offset)
  {
    return Vector2<>(readDouble(bytes, offset + 8), readDouble(bytes, offset + 16));
  }

  Vector3<> readVector3(const unsigned char* bytes, std::size_t offset)
  {
    return Vector3<>(readDouble(bytes, offset + 8), readDouble(bytes, offset + 16), readDouble(bytes, offset + 24));
  }

  // Stored Pose3D: header, rotation (header and three stored columns), translation.
  Pose3D readPose3D(const unsigned char* bytes, std::size_t offset)
  {
    Pose3D pose;
    // The columns start at 16, 48 and 80 and the translation at 112, so a pose takes 144 bytes,
    // the distance between the two feet in decodeWalkState.
    for(int column = 0; column < 3; ++column)
      pose.rotation.c[column] = readVector3(bytes, offset + 16 + 32 * static_cast<std::size_t>(column));
    pose.translation = readVector3(bytes, offset + 112);
    return pose;
  }
}

namespace walkdata
{
WalkState decodeWalkState(const unsigned char* bytes)
{
  WalkState state;
  state.supportLeg = readInt(bytes, 0);
  state.feet[0] = readPose3D(bytes, 8);
  state.feet[1] = readPose3D(bytes, 152);
  state.comVelocity = readVector2(bytes, 296);
  state.odometry.rotation = readDouble(bytes, 328);
  state.odometry.translation = readVector2(bytes, 336);
  state.time = readDouble(bytes, 360);
  return state;
}

WalkAction decodeWalkAction(const unsigned char* bytes)
{
  WalkAction action;
  action.supportLeg = readInt(bytes, 0);
  action.duration = readDouble(bytes, 8);
  action.copOffset = readVector2(bytes, 16);
  action.swingTarget = readVector2(bytes, 40);
  action.spare = readVector2(bytes, 64);
  action.rotationRate = readDouble(bytes, 88);
  // Any nonzero byte counts as true.
  action.kickStep = bytes[96] != 0;
  return action;
}

std::vector<Sample> readWalkDataFile(const char* path)
{
  std::vector<Sample> samples;
  std::FILE* file = std::fopen(Controller::filePath(path).c_str(), "rb");
  if(!file)
    return samples;
  unsigned char record[recordSize];
  // The state ends at byte 368 and the action starts at 736; the bytes between them and after the
  // action are skipped.
  while(std::fread(record, 1, recordSize, file) == recordSize)
    samples.push_back({decodeWalkState(record), decodeWalkAction(record + recordActionOffset)});
  std::fclose(file);
  return samples;
}
}
