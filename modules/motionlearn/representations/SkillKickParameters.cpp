/*
 * Moves kick parameters between a configuration, the map keyed by kick number, a printed line and
 * a stream. load and save build their keys with the same helper and suffixes, so saved values can
 * be loaded again; a new parameter has to be added to both, and to the printed line if it should
 * show there. Streaming goes through KickEntry, which pairs a map key with its parameters.
 */
#include "modules/motionlearn/representations/SkillKickParameters.h"

#include <cstdio>

#include "framework/Config.h"
#include "math/Common.h"
#include "framework/Logging.h"

namespace
{
// One map entry as a nested object.
STREAMABLE(KickEntry,
  (int, kick, 0),
  (KickParameters, parameters))
END_STREAMABLE

// Builds "kick<n>_<suffix>" in a fixed buffer.
class KickKey
{
public:
  // For example, kick 2 with suffix "foot.x" gives "kick2_foot.x". snprintf cuts a longer key to
  // 63 characters plus the terminator.
  KickKey(int kick, const char* suffix) { std::snprintf(text, sizeof(text), "kick%d_%s", kick, suffix); }
  // The pointer refers to this object's own buffer. A temporary KickKey lives until the end of the
  // full expression, so pass it directly as an argument and do not store the pointer.
  operator const char*() const { return text; }

private:
  char text[64];
};
} // namespace

void SkillKickParameters::load(Config& config)
{
  for(int n = firstKick; n <= lastKick; ++n)
  {
    // A kick without the flag counts as disabled and is skipped before the map is touched.
    if(!config.getBool(KickKey(n, "enabled"), false))
      continue;
    const double approachSpeed = config.getDouble(KickKey(n, "approachSpeed"), 1.0);
    const bool kickWithLeft = config.getBool(KickKey(n, "kickWithLeft"), true);
    const double footX = config.getDouble(KickKey(n, "foot.x"), 0.09);
    const double footY = config.getDouble(KickKey(n, "foot.y"), 0.07);
    const double angle = config.getDouble(KickKey(n, "angle"), 0.1);
    const double footDistMax = config.getDouble(KickKey(n, "footDistMax"), 0.08);
    const double dist = config.getDouble(KickKey(n, "dist"), 0.05);
    const double distAngleStart = config.getDouble(KickKey(n, "distAngleStart"), pi / 8.);
    const double distAngleFactor = config.getDouble(KickKey(n, "distAngleFactor"), 0.15);
    const double distMax = config.getDouble(KickKey(n, "distMax"), 0.3);
    const double waitBeforeKick = config.getDouble(KickKey(n, "waitBeforeKick"), 0.);

    // Creates the entry if the kick is new, otherwise overwrites all its values, including those
    // that fell back to a default above.
    KickParameters& kick = kicks[n];
    kick.kickWithLeft = kickWithLeft;
    kick.angle = angle;
    kick.foot = Vector2<>(footX, footY);
    kick.footDistMax = footDistMax;
    kick.approachSpeed = approachSpeed;
    kick.dist = dist;
    kick.distAngleStart = distAngleStart;
    kick.distAngleFactor = distAngleFactor;
    kick.distMax = distMax;
    kick.waitBeforeKick = waitBeforeKick;
  }
  // Set even when no kick was enabled, so valid can go together with an empty map.
  valid = true;
}

void SkillKickParameters::save(Config& config) const
{
  for(const auto& [n, kick] : kicks)
  {
    config.setDouble(KickKey(n, "approachSpeed"), kick.approachSpeed);
    config.setBool(KickKey(n, "kickWithLeft"), kick.kickWithLeft);
    config.setDouble(KickKey(n, "foot.x"), kick.foot.x);
    config.setDouble(KickKey(n, "foot.y"), kick.foot.y);
    config.setDouble(KickKey(n, "angle"), kick.angle);
    config.setDouble(KickKey(n, "footDistMax"), kick.footDistMax);
    config.setDouble(KickKey(n, "dist"), kick.dist);
    config.setDouble(KickKey(n, "distAngleStart"), kick.distAngleStart);
    config.setDouble(KickKey(n, "distAngleFactor"), kick.distAngleFactor);
    config.setDouble(KickKey(n, "distMax"), kick.distMax);
    config.setDouble(KickKey(n, "waitBeforeKick"), kick.waitBeforeKick);
  }
  config.save();
}

void SkillKickParameters::printParameterLine(const char* label, const KickParameters& kick)
{
  logging::info("%s  %f  %f  %f %f  %f  %f  %f  %f  %f %f\n", label, kick.foot.x, kick.foot.y, kick.angle,
              kick.approachSpeed, kick.footDistMax, kick.dist, kick.distAngleStart, kick.distAngleFactor, kick.distMax,
              kick.waitBeforeKick);
}

std::string SkillKickParameters::configName(int robotType)
{
  // Type 0 is a known type and gives "SkillKickParameters.0"; only negative values drop the
  // suffix.
  return robotType < 0 ? std::string("SkillKickParameters") : "SkillKickParameters." + std::to_string(robotType);
}

void SkillKickParameters::serialize(InStream* in, OutStream* out)
{
  streamMember(in, out, "valid", valid);
  // When writing, this is the count sent ahead of the entries; when reading, it is only a starting
  // value that the streamed count replaces.
  int count = static_cast<int>(kicks.size());
  streamMember(in, out, "kicks", count);
  if(out)
    for(auto& [number, parameters] : kicks)
    {
      KickEntry entry;
      entry.kick = number;
      entry.parameters = parameters;
      streamValue(in, out, entry);
    }
  else
  {
    // Unlike load, reading replaces the whole map, so kicks absent from the stream disappear.
    kicks.clear();
    // The streamed count passes through the limit before it controls the loop.
    count = vt::limitListCount(in, count);
    for(int i = 0; i < count; ++i)
    {
      // A fresh entry per pass keeps values of the previous kick from carrying over. If a kick
      // number occurs twice, the later entry wins.
      KickEntry entry;
      streamValue(in, out, entry);
      kicks[entry.kick] = entry.parameters;
    }
  }
}
