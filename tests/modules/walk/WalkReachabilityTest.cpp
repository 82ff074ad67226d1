// The lookup tree and its file, and the fixed reachability box.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkModelInputs.h"
#include "modules/walk/LUTTree.h"
#include "modules/walk/WalkReachabilityLUT.h"
#include "support/ModuleHarness.h"
#include "support/ModuleLists.h"
#include "support/ScratchDir.h"

namespace
{
  // Powers of two, so the halvings add up to the tree depth: 7 for 128, 6 for 64 and 7 for 128
  // give 20 levels.
  const int reachSizes[3] = {128, 64, 128};

  std::string readBytes(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
}

TEST(LUTTreeTest, InitPrintsTheSplitOrderAndDepth)
{
  LUTTree tree;
  const std::string out = testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  // The dimensions take turns while they can still be halved. Dimension 1 is used up after six
  // rounds, so the last two levels split dimensions 0 and 2 alone: 6 * 3 + 2 = 20.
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
  // Isolating one cell splits a leaf on each of the 20 levels, and a split adds two nodes: 1 + 2 *
  // 20 = 41.
  EXPECT_EQ(tree.getNumberOfNodes(), 41);
  EXPECT_EQ(tree.get(cell), 1);
  // 70 and 71 differ only in the lowest bit, so this neighbour would expose a tree that stops
  // splitting dimension 0 one level too early.
  EXPECT_EQ(tree.get(other), 0);
  tree.set(cell, 0);
  // With the cell back at 0 the sibling leaves are equal again on each level, so the merge has to
  // run all the way up to the root.
  EXPECT_EQ(tree.getNumberOfNodes(), 1);
}

TEST(LUTTreeTest, FileRoundTripsAndBadFilesLoadEmpty)
{
  testsupport::ScratchDir dir;
  LUTTree tree;
  testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  const std::string empty = dir.path("empty.lut");
  ASSERT_TRUE(tree.save(empty.c_str()));
  // One leaf: a marker byte of 1 and four value bytes. The length is passed because a string built
  // from the literal alone would end at the first zero byte.
  EXPECT_EQ(readBytes(empty), std::string("\x01\x00\x00\x00\x00", 5));

  const int cell[3] = {5, 6, 7};
  tree.set(cell, 1);
  const std::string one = dir.path("one.lut");
  ASSERT_TRUE(tree.save(one.c_str()));
  const std::string bytes = readBytes(one);
  // Inner nodes take one byte and leaves five: 20 + 21 * 5 = 125.
  EXPECT_EQ(bytes.size(), 125u); // 41 nodes, 21 leaves
  LUTTree loaded;
  testsupport::ModuleHarness::captureOutput([&] { loaded.init(3, reachSizes); });
  ASSERT_TRUE(loaded.load(one.c_str()));
  EXPECT_EQ(loaded.getNumberOfNodes(), 41);
  EXPECT_EQ(loaded.get(cell), 1);
  const std::string again = dir.path("again.lut");
  loaded.save(again.c_str());
  EXPECT_EQ(readBytes(again), bytes);

  // Truncated, and a run of inner nodes deeper than the tree: empty, with a message.
  for(const std::string& content : {bytes.substr(0, 60), std::string(40, '\0')})
  {
    const std::string bad = dir.path("bad.lut");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load() opens it.
    std::ofstream(bad, std::ios::binary) << content;
    std::string out = testsupport::ModuleHarness::captureOutput([&] { EXPECT_FALSE(loaded.load(bad.c_str())); });
    EXPECT_NE(out.find("bad.lut"), std::string::npos);
    // In the first pass the tree still held the 41 nodes loaded above, so a single node shows that
    // a failed load discards the old content as well.
    EXPECT_EQ(loaded.getNumberOfNodes(), 1);
    EXPECT_EQ(loaded.get(cell), 0);
  }
  EXPECT_FALSE(loaded.load(dir.path("missing.lut").c_str()));
  EXPECT_EQ(loaded.getNumberOfNodes(), 1);
}

TEST(LUTCheckTest, FixedBoxAroundTheNominalStance)
{
  const WalkReachabilityLUT::LUTCheck check(nullptr);
  auto pose = [](double x, double y, double yaw) {
    return Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., yaw), Vector3<>(x, y, -0.21));
  };
  // Several rows sit close to a limit: yaw 0.29 passes and 0.3 fails, x 0.049 passes and 0.05
  // fails. The right foot mirrors the left, so a yaw of 0.01 fails for foot 1 as -0.01 does for
  // foot 0. A foot index of 2 is refused.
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

namespace
{
// Runs the reachability module in a harness. A test sets walkState and, if wanted, tableFile
// first, since start() hands both over before the module's first cycle; stopping the harness then
// triggers the save.
class WalkReachabilityModuleTest : public testing::Test
{
protected:
  void SetUp() override
  {
    walkmodeltest::standing(walkState);
    // Feet 4 cm below the nominal height: nothing is learnt.
    WalkState& state = walkState.walkState();
    state.feet[0].translation.z = state.feet[1].translation.z = -0.25;
  }

  // The table with the walk state `walkState` fed.
  void start(int player)
  {
    harness.reset(); // one harness runs at a time
    harness = std::make_unique<testsupport::ModuleHarness>(
      testsupport::mainProcessConfig({"WalkReachabilityLUT WalkStepRange"}));
    walkmodeltest::feedStanding<FrameInfo, PlayerInfo>(*harness);
    harness->fed<PlayerInfo>().unum = player;
    harness->set(walkState);
    std::filesystem::create_directories(harness->workDir() + "/misc");
    if(!tableFile.empty())
      harness->writeFile("misc/WalkStepRange.lut", tableFile);
    // Modules start with their first cycle.
    output = testsupport::ModuleHarness::captureOutput([&] {
      ASSERT_TRUE(harness->init());
      harness->runCycles(1);
    });
  }

  const WalkReachabilityLUT& module() const { return *harness->module<WalkReachabilityLUT>(); }

  CurrentWalkState walkState;
  std::string tableFile;
  std::string output;
  std::unique_ptr<testsupport::ModuleHarness> harness;
};

std::string oneCellTable(const int cell[3])
{
  LUTTree tree;
  testsupport::ModuleHarness::captureOutput([&] { tree.init(3, reachSizes); });
  tree.set(cell, 1);
  testsupport::ScratchDir dir;
  const std::string path = dir.path("cell.lut");
  tree.save(path.c_str());
  return readBytes(path);
}
} // namespace

TEST_F(WalkReachabilityModuleTest, PlayerTwoSavesTheEmptyTableAtShutdown)
{
  start(2);
  EXPECT_NE(output.find("split order   0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 1 2 0 2\nnode size: 16  depth: 20\n"),
            std::string::npos)
    << output;
  harness->runCycles(5);
  EXPECT_TRUE(harness->get<WalkStepRange>()->check(Pose3D(Vector3<>(0., 0.05, -0.21)), 0));
  harness->stop();
  EXPECT_EQ(harness->readFile("misc/WalkStepRange.lut"), std::string("\x01\x00\x00\x00\x00", 5));
}

TEST_F(WalkReachabilityModuleTest, AOneCellTableRoundTripsByteIdentical)
{
  const int cell[3] = {70, 20, 64};
  tableFile = oneCellTable(cell);
  ASSERT_EQ(tableFile.size(), 125u);
  start(2);
  // The file was loaded and the first cycle added nothing, because SetUp keeps the feet too low to
  // learn from.
  EXPECT_EQ(module().getTable().getNumberOfNodes(), 41);
  EXPECT_EQ(module().getTable().get(cell), 1);
  harness->runCycles(3);
  harness->stop();
  EXPECT_EQ(harness->readFile("misc/WalkStepRange.lut"), tableFile);
}

TEST_F(WalkReachabilityModuleTest, OnlyPlayerTwoWritesTheTable)
{
  // Player 3 learns a flat foot at the nominal height but never saves it.
  WalkState& state = walkState.walkState();
  // Replaces the low feet from SetUp before start() feeds the state; otherwise there would be
  // nothing to learn and the missing file would prove little.
  state.feet[0].translation.z = state.feet[1].translation.z = -0.21;
  start(3);
  harness->runCycles(2);
  const WalkReachabilityLUT::Cell left = module().getCell(state.feet[0], 0);
  ASSERT_TRUE(left.inside);
  EXPECT_EQ(module().getTable().get(left.index), 1);
  harness->stop();
  EXPECT_FALSE(harness->fileExists("misc/WalkStepRange.lut"));
}

TEST_F(WalkReachabilityModuleTest, LearnsFlatFeetAtTheNominalHeightOnly)
{
  // The height tolerance lies between 5 mm, still learnt, and 2 cm; a roll of 0.009 is learnt and
  // 0.01 is not.
  struct Case
  {
    const char* name;
    double z, roll;
    bool learnt;
  } cases[] = {{"nominal", -0.215, 0., true},
               {"2 cm low", -0.23, 0., false},
               {"2 cm high", -0.19, 0., false},
               {"tilted by 0.01", -0.21, 0.01, false},
               {"tilted by 0.009", -0.21, 0.009, true}};
  for(const Case& c : cases)
  {
    // Puts both feet back to 4 cm low before the left one is replaced, so the right foot cannot
    // fill a cell and blur the result.
    SetUp();
    WalkState& state = walkState.walkState();
    state.feet[0] = Pose3D(RotationMatrix::fromRollPitchYaw(c.roll, 0., 0.), Vector3<>(0.01, 0.05, c.z));
    start(2);
    harness->runCycles(1);
    const WalkReachabilityLUT::Cell left = module().getCell(state.feet[0], 0);
    EXPECT_EQ(module().getTable().get(left.index), c.learnt ? 1 : 0) << c.name;
    // The right foot at the mirrored pose shares the cell, and stays 4 cm low here.
    const WalkReachabilityLUT::Cell mirrored = module().getCell(Pose3D(Vector3<>(0.01, -0.05, -0.25)), 1);
    EXPECT_EQ(mirrored.index[1], left.index[1]) << c.name;
  }
}

TEST_F(WalkReachabilityModuleTest, CellIndicesTruncateTowardsZeroAndMirrorTheRightFoot)
{
  start(3);
  const WalkReachabilityLUT& lut = module();
  WalkReachabilityLUT::Cell c = lut.getCell(Pose3D(Vector3<>(-0.252, 0.05, -0.21)), 0);
  // Truncation turns a fraction between -1 and 0 into 0, so cell 0 also takes in a strip just
  // below the table's lower end, and -0.252 still counts as inside. Rounding down would give -1
  // there.
  EXPECT_EQ(c.index[0], 0);
  EXPECT_TRUE(c.inside);
  const WalkReachabilityLUT::Cell left =
    lut.getCell(Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., 0.1), Vector3<>(0., 0.05, -0.21)), 0);
  // The mirror image of the left pose: y and yaw change sign while x stays, and all three indices
  // have to match.
  const WalkReachabilityLUT::Cell right =
    lut.getCell(Pose3D(RotationMatrix::fromRollPitchYaw(0., 0., -0.1), Vector3<>(0., -0.05, -0.21)), 1);
  for(int i = 0; i < 3; ++i)
    EXPECT_EQ(left.index[i], right.index[i]) << i;
  c = lut.getCell(Pose3D(Vector3<>(0.26, 0.05, -0.21)), 0);
  EXPECT_FALSE(c.inside);
}
