/*
 * Reads recorded motions from text, resamples them to a fixed time step and writes joint angles
 * back in the same line format. readMotionFile collects raw frames through readFrame, then walks
 * the segments between neighbouring frames and blends each pair with interpolateFrames. Angles are
 * degrees in the file and radians in memory, so both directions convert. No state is kept between
 * calls.
 */
#include "modules/motionlearn/representations/MotionFrame.h"

#include "framework/Controller.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace
{
constexpr int numOfJoints = 22;
constexpr double degreesToRadians = 0.017453292519943295;
// Joints imitated and evaluated: shoulders, upper-arm roll, elbow roll, hip
// roll and pitch, knees (left and right); not the head, elbow yaw, hip
// yaw-pitch or ankles.
constexpr JointValidity validMask = {false, false, true,  true,  false, true,  true,  true,
                                                     false, true,  false, true,  true,  true,  false, false,
                                                     false, true,  true,  true,  false, false};

// Passes over `count` non-blank characters (the "?" of a missing value).
void skipNonBlank(std::istream& in, int count)
{
  // A failed number read leaves the stream in an error state in which further reads fail too, so
  // it is cleared before the placeholder characters are consumed.
  in.clear();
  for(int i = 0; i < count; ++i)
  {
    char c;
    if(!(in >> c))
      return;
  }
}

// (a, b, c) of the file in robot axes.
Vector3<> toRobotAxes(double a, double b, double c) { return Vector3<>(-c, -a, b); }

bool readFrame(std::istream& in, MotionFrame& frame)
{
  for(int j = 0; j < numOfJoints; ++j)
  {
    double degrees;
    if(in >> degrees)
      frame.joints[j].angle = float(degrees * degreesToRadians);
    else
      skipNonBlank(in, 1);
  }
  frame.jointValid = validMask;

  double a = 0.0, b = 0.0, c = 0.0;
  if(in >> a)
  {
    // A component that cannot be read stays 0. Clearing the error keeps the rest of the line
    // readable for getline below.
    if(!(in >> b))
      in.clear();
    else if(!(in >> c))
      in.clear();
    frame.hasUpright = true;
    frame.upright = toRobotAxes(a, b, c);
  }
  else
    skipNonBlank(in, 3);

  // The optional forward vector is parsed from a copy of the line's remainder, so its absence
  // cannot make the parser take the next line's duration as a component.
  std::string rest;
  std::getline(in, rest);
  if(!in.eof())
    in >> std::ws;
  // Also drops the end-of-file state; the caller's next read of a duration then fails by itself
  // and ends its loop.
  in.clear();
  std::istringstream line(rest);
  double fa = 0.0, fb = 0.0, fc = 0.0;
  if(line >> fa)
  {
    if(line >> fb)
      line >> fc;
    frame.hasForward = true;
    frame.forward = toRobotAxes(fa, fb, fc);
  }
  return true;
}
} // namespace

MotionFrame interpolateFrames(const MotionFrame& a, const MotionFrame& b, double t)
{
  MotionFrame frame;
  for(int j = 0; j < numOfJoints; ++j)
  {
    const float difference = b.joints[j].angle - a.joints[j].angle;
    frame.joints[j].angle = float(a.joints[j].angle + difference * t);
    frame.jointValid[j] = a.jointValid[j] && b.jointValid[j];
  }
  if(a.hasUpright && b.hasUpright)
  {
    frame.hasUpright = true;
    frame.upright = a.upright + (b.upright - a.upright) * t;
  }
  if(a.hasForward && b.hasForward)
  {
    frame.hasForward = true;
    frame.forward = a.forward + (b.forward - a.forward) * t;
  }
  return frame;
}

bool readMotionFile(const std::string& path, int timeStepMs, std::vector<MotionFrame>& frames)
{
  if(path.empty())
    return false;
  std::ifstream in(Controller::filePath(path));
  if(!in)
    return false;
  std::vector<MotionFrame> read;
  std::vector<int> durations;
  int duration;
  while(in >> duration)
  {
    MotionFrame frame;
    readFrame(in, frame);
    read.push_back(frame);
    durations.push_back(duration);
  }
  // Resample: s is the time (ms) since frame a; a time exactly on a frame gives that frame.
  const std::size_t n = read.size();
  std::size_t a = 0;
  int s = 0;
  while(a + 1 < n)
  {
    // The duration stored with frame a + 1 is the length of the segment leading to it, so the
    // first frame's own duration is not used. A span of 0 takes the later frame instead of
    // dividing by 0.
    const int span = durations[a + 1];
    frames.push_back(interpolateFrames(read[a], read[a + 1], span > 0 ? double(s) / span : 1.0));
    s += timeStepMs;
    // With spans 50 and 50 and a step of 20, s runs 0, 20, 40, then 60 becomes 10 in the next
    // segment (t = 0.2). It is a loop because one step may pass several short segments.
    while(a + 1 < n && s > durations[a + 1])
    {
      s -= durations[a + 1];
      ++a;
    }
    if(timeStepMs <= 0)
      break; // a step of 0 would never leave the first frame
  }
  return true;
}

bool writeMotionFile(const std::string& path, int timeStepMs, const std::vector<JointValues>& frames)
{
  return writeMotionFile(path, timeStepMs, frames.size(),
                         [&](std::size_t frame, int joint) { return double(frames[frame][joint].angle); });
}

bool writeMotionFile(const std::string& path, int timeStepMs, std::size_t frameCount,
                     const std::function<double(std::size_t frame, int joint)>& angle)
{
  FILE* file = std::fopen(Controller::filePath(path).c_str(), "w");
  if(!file)
    return false;
  for(std::size_t frame = 0; frame < frameCount; ++frame)
  {
    std::fprintf(file, "%d   ", timeStepMs);
    for(int j = 0; j < numOfJoints; ++j)
      std::fprintf(file, "%f ", angle(frame, j) * 180.0 / 3.141592653589793);
    std::fprintf(file, "   ? ? ?\n");
  }
  // The error flag must be read before fclose ends the file's life. fclose comes first in the
  // return so that it runs either way, and it reports errors from flushing the last buffered
  // output.
  const bool ok = std::ferror(file) == 0;
  return std::fclose(file) == 0 && ok;
}

std::string localRunStamp()
{
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char stamp[32];
  // tm_mon counts from 0, so March (2) is printed as 03.
  std::snprintf(stamp, sizeof(stamp), "%02i%02i_%02i%02i", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
  return stamp;
}
