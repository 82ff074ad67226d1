// The lookup tree and its file, and the fixed reachability box.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "modules/walk/LUTTree.h"
#include "modules/walk/WalkReachabilityLUT.h"
#include "support/ModuleHarness.h"

namespace
{
  const int reachSizes[3] = {128, 64, 128};

  std::string readBytes(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string tempPath(const char* name) { return std::string(::testing::TempDir()) + name; }
}

TEST(LUTTreeTest, InitPrintsTheSplitOrderAndDepth)
{
  LUTTree tree;
  const std::string out = testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  EXPECT_NE(out.find("split order   0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("node size: 16  depth: 20\n"), std::string::npos) << out;
  const int odd[3] = {100, 1, 2};
  testsupport::ModuleHarness::captureOutput([&] { tree.init(3, odd); });
  EXPECT_EQ(tree.getDepth(), 8); // 100 -> 128 (7 levels), 1 adds none, 2 one
  for(int k = 0; k < tree.getDepth(); ++k)
    EXPECT_NE(tree.getSplitDimension(k), 1);
}

TEST(LUTTreeTest, SplitsAndMergesWithTheNodeCount)
{
  LUTTree tree;
  testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  const int cell[3] = {70, 20, 64};
  const int other[3] = {71, 20, 64};
  EXPECT_EQ(tree.get(cell), 0);
  EXPECT_EQ(tree.getNumberOfNodes(), 1);
  tree.set(cell, 0); // no change, no split
  EXPECT_EQ(tree.getNumberOfNodes(), 1);
  tree.set(cell, 1);
  EXPECT_EQ(tree.getNumberOfNodes(), 41);
  EXPECT_EQ(tree.get(cell), 1);
  EXPECT_EQ(tree.get(other), 0);
  tree.set(cell, 0);
  EXPECT_EQ(tree.getNumberOfNodes(), 1);
}

TEST(LUTTreeTest, FileRoundTripsAndBadFilesLoadEmpty)
{
  LUTTree tree;
  testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  const std::string empty = tempPath("empty.lut");
  ASSERT_TRUE(tree.save(empty.c_str()));
  EXPECT_EQ(readBytes(empty), std::string("\x01\x00\x00\x00\x00", 5));

  const int cell[3] = {5, 6, 7};
  tree.set(cell, 1);
  const std::string one = tempPath("one.lut");
  ASSERT_TRUE(tree.save(one.c_str()));
  const std::string bytes = readBytes(one);
  EXPECT_EQ(bytes.size(), 125u); // 41 nodes, 21 leaves
  LUTTree loaded;
  testsupport::ModuleHarness::captureOutput([&] { loaded.init(3, reachSizes); });
  ASSERT_TRUE(loaded.load(one.c_str()));
  EXPECT_EQ(loaded.getNumberOfNodes(), 41);
  EXPECT_EQ(loaded.get(cell), 1);
  const std::string again = tempPath("again.lut");
  loaded.save(again.c_str());
  EXPECT_EQ(readBytes(again), bytes);

  // Truncated, and a run of inner nodes deeper than the tree: empty, with a message.
  for(const std::string& content : {bytes.substr(0, 60), std::string(40, '\0')})
  {
    const std::string bad = tempPath("bad.lut");
    std::ofstream(bad, std::ios::binary) << content;
    std::string out = testsupport::ModuleHarness::captureOutput([&] { EXPECT_FALSE(loaded.load(bad.c_str())); });
    EXPECT_NE(out.find("bad.lut"), std::string::npos);
    EXPECT_EQ(loaded.getNumberOfNodes(), 1);
    EXPECT_EQ(loaded.get(cell), 0);
  }
  EXPECT_FALSE(loaded.load(tempPath("missing.lut").c_str()));
  EXPECT_EQ(loaded.getNumberOfNodes(), 1);
}

TEST(LUTCheckTest, FixedBoxAroundTheNominalStance)
{
  const WalkReachabilityLUT::LUTCheck check(nullptr);
  auto pose = [](double x, double y, double yaw) {
    return Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., yaw), Vector3<>(x, y, -0.21));
  };
  struct Case
  {
    double x, y, yaw;
    int foot;
    bool reachable;
  } cases[] = {
    {0., 0.05, 0., 0, true},     {0., 0.05, 0.3, 0, false},  {0., 0.07, 0., 0, false},
    {0., 0.05, 0.29, 0, true},   {0., 0.05, -0.01, 0, false}, {0.049, 0.031, 0., 0, true},
    {0., -0.05, 0., 1, true},    {0., -0.05, -0.29, 1, true}, {0., -0.05, 0.01, 1, false},
    {0.05, -0.05, 0., 1, false}, {0., 0.05, 0., 2, false},
  };
  for(const Case& c : cases)
    EXPECT_EQ(check.check(pose(c.x, c.y, c.yaw), c.foot), c.reachable) << c.x << " " << c.y << " " << c.yaw;
}
