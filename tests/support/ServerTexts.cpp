/*
 * Writes the perception text a fake server sends and picks the effector commands out of the
 * agent's reply. Joint perceptions are filled from a table of names, while landmark sightings go
 * through polar, which turns field coordinates into what the camera would report. In the other
 * direction effectorTexts cuts the raw values out of a reply and effectorValues converts those to
 * numbers.
 */
#include "support/ServerTexts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "math/Common.h"
#include "modules/simulation/SimSparkSend.h"

namespace testsupport
{
const char* const jointPerceptorNames[22] = {"hj1",  "hj2",  "laj1", "laj2", "laj3", "laj4", "raj1", "raj2",
                                             "raj3", "raj4", "llj1", "llj2", "llj3", "llj4", "llj5", "llj6",
                                             "rlj1", "rlj2", "rlj3", "rlj4", "rlj5", "rlj6"};

std::string fixed(double value, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

std::string jointPerception(double time, int unum, const std::map<std::string, double>& angles)
{
  char text[200];
  std::snprintf(text, sizeof(text),
                "(time (now %.2f))(GS (unum %d) (team left) (t 0.00) (pm PlayOn))"
                "(GYR (n torso) (rt 0.00 0.00 0.00))(ACC (n torso) (a 0.00 0.00 9.81))",
                time, unum);
  std::string message = text;
  // Walking the name table rather than the map puts all 22 joints in each message in a fixed
  // order; a key in angles that matches no name is silently ignored.
  for(const char* name : jointPerceptorNames)
  {
    const auto found = angles.find(name);
    std::snprintf(text, sizeof(text), "(HJ (n %s) (ax %.2f))", name, found == angles.end() ? 0.0 : found->second);
    message += text;
  }
  return message;
}

std::string polar(const Pose2D& pose, double x, double y, double headYaw, double height)
{
  const double dx = x - pose.translation.x, dy = y - pose.translation.y;
  const double ground = std::sqrt(dx * dx + dy * dy);
  // From the origin with no rotation, the point (3, 4) at height 0.47 gives ground 5 and "(pol
  // 5.022 53.130 -5.370)": the distance is the slant range, and the vertical angle is negative
  // because the point lies below the camera.
  return "(pol " + fixed(std::sqrt(ground * ground + height * height), 3) + " " +
         fixed(toDegrees(normalizeAngle(std::atan2(dy, dx) - pose.rotation - headYaw)), 3) + " " +
         fixed(toDegrees(std::atan2(-height, ground)), 3) + ")";
}

std::string landmarks(const Pose2D& pose, double headYaw)
{
  struct Landmark
  {
    const char* name;
    double x, y;
  };
  std::string text;
  for(const Landmark& l : {Landmark{"F1R", 15, 10}, Landmark{"F2R", 15, -10}, Landmark{"F1L", -15, 10},
                           Landmark{"F2L", -15, -10}, Landmark{"G1R", 15, 1.05}, Landmark{"G2R", 15, -1.05},
                           Landmark{"G1L", -15, 1.05}, Landmark{"G2L", -15, -1.05}})
    text += std::string(" (") + l.name + " " + polar(pose, l.x, l.y, headYaw) + ")";
  return text;
}

std::map<std::string, std::string> effectorTexts(const std::string& frame)
{
  std::map<std::string, std::string> values;
  for(const char* prefix : SimSparkSend::effectorNames)
  {
    // Only the first occurrence counts, and an effector the reply does not mention gets no entry.
    const std::size_t at = frame.find(prefix);
    if(at == std::string::npos)
      continue;
    const std::size_t start = at + std::strlen(prefix);
    // The key is the prefix without its first and last character, so "(he1 " becomes "he1". If no
    // closing parenthesis follows, the value runs to the end of the frame.
    values[std::string(prefix + 1, std::strlen(prefix) - 2)] = frame.substr(start, frame.find(')', start) - start);
  }
  return values;
}

std::map<std::string, double> effectorValues(const std::string& frame)
{
  std::map<std::string, double> values;
  // Text that does not start with a number becomes 0.
  for(const auto& value : effectorTexts(frame))
    values[value.first] = std::strtod(value.second.c_str(), nullptr);
  return values;
}
} // namespace testsupport
