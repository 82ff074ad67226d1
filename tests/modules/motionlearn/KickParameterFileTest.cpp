// The kick parameter file: what loading reads, what writing changes, and the
// one-line text form.

#include <gtest/gtest.h>

#include <string>

#include "framework/Config.h"
#include "math/Common.h"
#include "modules/motionlearn/representations/SkillKickParameters.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
// A harness folder with config/<name>.cfg holding `content`.
struct KickFile
{
  // The harness member is initialised before this body runs, so its folder exists when the file is
  // written.
  explicit KickFile(const std::string& content) { harness.writeFile("config/SkillKickParameters.0.cfg", content); }
  // Opens a new Config on each call and so reads what is on disk at that moment. Despite the const
  // it can change the file, because keys that were absent are there after loading.
  SkillKickParameters load() const
  {
    SkillKickParameters parameters;
    Config config("SkillKickParameters.0");
    parameters.load(config);
    return parameters;
  }
  ModuleHarness harness{"[main]\n"};
};
} // namespace

TEST(KickParameterFile, LoadingReadsOnlyEnabledKicksInRange)
{
  // Kick 4 alone passes: 6 has a value but no enabled key, 7 is switched off, and 1 and 14 lie
  // outside the range 2 to 13 although they are enabled.
  KickFile file("kick4_enabled=1\nkick6_angle=0.5\nkick7_enabled=0\nkick7_dist=1\nkick1_enabled=1\nkick14_enabled=1\n");
  const SkillKickParameters parameters = file.load();
  EXPECT_TRUE(parameters.valid);
  ASSERT_EQ(1u, parameters.kicks.size());
  const KickParameters& kick = parameters.kicks.at(4);
  // The file gives kick 4 nothing but its enabled key, so the values checked from here on are
  // defaults. The default angle depends on the kick: 0.1 here, but 0.0937548 for kick 2 in the
  // kick experiments.
  EXPECT_TRUE(kick.kickWithLeft);
  EXPECT_EQ(0.1, kick.angle);
  EXPECT_EQ(0.09, kick.foot.x);
  EXPECT_EQ(0.07, kick.foot.y);
  EXPECT_EQ(0.08, kick.footDistMax);
  EXPECT_EQ(1.0, kick.approachSpeed);
  EXPECT_EQ(0.05, kick.dist);
  EXPECT_DOUBLE_EQ(pi / 8, kick.distAngleStart);
  EXPECT_EQ(0.15, kick.distAngleFactor);
  EXPECT_EQ(0.3, kick.distMax);
  EXPECT_EQ(0.0, kick.waitBeforeKick);

  const std::string written = file.harness.readFile("config/SkillKickParameters.0.cfg");
  for(int n = 2; n <= 13; ++n)
    EXPECT_NE(std::string::npos, written.find("kick" + std::to_string(n) + "_enabled=")) << n;
}

TEST(KickParameterFile, WritingSetsValuesButNeverEnablesAKick)
{
  KickFile file("kick2_enabled=1\nkick2_dist=0.2\nkick9_enabled=1\nkick9_foot.x=0.123\n");
  SkillKickParameters parameters = file.load();
  // Kick 2 is changed from the 0.2 in the file, and kick 9 is left untouched to show that saving
  // keeps it.
  parameters.kicks[2].dist = 0.07;
  // Indexing with 4 creates the entry, as loading did not.
  parameters.kicks[4].foot = Vector2<>(0.11, -0.02); // not enabled in the file
  parameters.kicks[4].kickWithLeft = false;
  {
    // The inner block ends the life of this Config before the file is read back, so nothing it
    // writes on destruction can come too late for the checks.
    Config config("SkillKickParameters.0");
    parameters.save(config);
  }
  const std::string written = file.harness.readFile("config/SkillKickParameters.0.cfg");
  // The values of kick 4 do reach the file, but its enabled key is not set to 1. Reloading
  // therefore finds kicks 2 and 9 only.
  EXPECT_EQ(std::string::npos, written.find("kick4_enabled=1"));
  EXPECT_NE(std::string::npos, written.find("kick4_foot.y=-0.02")) << written;

  const SkillKickParameters reloaded = file.load();
  EXPECT_EQ(2u, reloaded.kicks.size()) << "kick 4 stays off until enabled by hand";
  EXPECT_EQ(0.07, reloaded.kicks.at(2).dist);
  EXPECT_EQ(0.123, reloaded.kicks.at(9).foot.x) << "other kicks keep their values";
}

TEST(KickParameterFile, ParameterLine)
{
  // The ten printed fields all have different values, so two swapped columns would show. The order
  // is foot.x, foot.y, angle, approachSpeed, footDistMax, dist, distAngleStart, distAngleFactor,
  // distMax, waitBeforeKick; kickWithLeft is not part of the line.
  KickParameters kick;
  kick.foot = Vector2<>(0.1, -0.05);
  kick.angle = 0.25;
  kick.approachSpeed = 0.5;
  kick.footDistMax = 0.08;
  kick.dist = 0.05;
  kick.distAngleStart = 0.4;
  kick.distAngleFactor = 0.15;
  kick.distMax = 0.3;
  kick.waitBeforeKick = 1.5;
  const std::string line =
      ModuleHarness::captureOutput([&] { SkillKickParameters::printParameterLine("[SkillKickPSO] best  ", kick); });
  EXPECT_EQ("[SkillKickPSO] best    0.100000  -0.050000  0.250000 0.500000  0.080000  0.050000  0.400000  0.150000  "
            "0.300000 1.500000\n",
            line);
  EXPECT_EQ("SkillKickParameters.3", SkillKickParameters::configName(3));
  // A negative type gives the name without a number.
  EXPECT_EQ("SkillKickParameters", SkillKickParameters::configName(-1));
}
