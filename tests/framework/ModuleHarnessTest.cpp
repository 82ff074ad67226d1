#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/Module.h"
#include "framework/Representation.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;

namespace
{
REPRESENTATION(MhInput, (int, value, 0), (float, scale, 1.f))
END_REPRESENTATION

REPRESENTATION(MhOther, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(MhOutput, (int, value, 0), (int, offset, 0))
END_REPRESENTATION

// Adds its configured offset to what it reads, so a test sees both the fed
// value and the configuration file of its own harness.
MODULE(MhAdder)
  REQUIRES(MhInput)
  PROVIDES(MhOutput)
END_MODULE

class MhAdder : public MhAdderBase
{
public:
  MhAdder() : offset(config.bindInt("offset", 7)) {}
  void update(MhOutput& output) override
  {
    output.offset = offset;
    output.value = static_cast<int>(static_cast<float>(getMhInput()->value) * getMhInput()->scale) + offset;
  }

private:
  ConfigValue<int> offset;
};

MAKE_MODULE(MhAdder)

// The real provider the stand-in takes the place of.
MODULE(MhInputSource)
  PROVIDES(MhInput)
END_MODULE

class MhInputSource : public MhInputSourceBase
{
public:
  void update(MhInput& input) override { input.value = -1000; }
};

MAKE_MODULE(MhInputSource)

const std::string adderOnly = "[main]\nMhAdder MhOutput\n";

TEST(ModuleHarnessTest, FedValueReachesTheModuleBeforeItRunsAndFollowsChanges)
{
  ModuleHarness harness(adderOnly);
  MhInput input;
  input.value = 5;
  harness.set(input);
  ASSERT_TRUE(harness.init()); // the adder's requirement is met: the stand-in is ordered first
  harness.runCycles(1);
  EXPECT_EQ(harness.get<MhOutput>()->value, 12);

  harness.fed<MhInput>().value = 10; // through the reference
  harness.runCycles(1);
  EXPECT_EQ(harness.get<MhOutput>()->value, 17);

  input.scale = 2.f;
  harness.set(input); // a new value replaces the whole representation
  harness.runCycles(1);
  EXPECT_EQ(harness.get<MhOutput>()->value, 17);
  EXPECT_THROW(harness.set(MhOther()), std::logic_error); // unknown to the scheduler by now
  EXPECT_THROW(harness.fed<MhOther>(), std::logic_error);
}

TEST(ModuleHarnessTest, StandInWinsOverTheConfiguredProvider)
{
  ModuleHarness harness("[main]\nMhInputSource MhInput\nMhAdder MhOutput\n");
  harness.set<MhInput>().value = 1;
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  EXPECT_EQ(harness.get<MhOutput>()->value, 8);
}

TEST(ModuleHarnessTest, WithoutFedValuesTheConfigurationIsAsWritten)
{
  ModuleHarness harness("[main]\nMhInputSource MhInput\nMhAdder MhOutput\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  EXPECT_EQ(harness.get<MhOutput>()->value, -993);
}

// Each harness keeps its files in its own folder and leaves the working
// directory alone, so they can live side by side and go in any order.
TEST(ModuleHarnessTest, TwoHarnessesWithTheirOwnConfigurationCoexist)
{
  const std::filesystem::path workingDirectory = std::filesystem::current_path();
  auto first = std::make_unique<ModuleHarness>(adderOnly);
  auto second = std::make_unique<ModuleHarness>(adderOnly);
  ASSERT_NE(first->workDir(), second->workDir());
  EXPECT_EQ(std::filesystem::current_path(), workingDirectory);
  first->writeFile("config/MhAdder.cfg", "offset=100\n");
  second->writeFile("config/MhAdder.cfg", "offset=200\n");
  first->set<MhInput>().value = 1;
  second->set<MhInput>().value = 2;

  ASSERT_TRUE(first->init());
  first->runCycles(1);
  EXPECT_EQ(first->get<MhOutput>()->value, 101);
  first->stop();

  ASSERT_TRUE(second->init());
  second->runCycles(1);
  EXPECT_EQ(second->get<MhOutput>()->value, 202);

  // The first goes while the second still runs: the second's modules and files stay.
  const std::string firstFolder = first->workDir();
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(firstFolder));
  second->runCycles(1);
  EXPECT_EQ(second->get<MhOutput>()->value, 202);
  EXPECT_EQ(second->readFile("config/MhAdder.cfg"), "offset=200\n");
  EXPECT_EQ(std::filesystem::current_path(), workingDirectory);
  EXPECT_FALSE(std::filesystem::exists(workingDirectory / "config" / "MhAdder.cfg"));
}

// A default the module adds is written to the harness's folder, not the working directory.
TEST(ModuleHarnessTest, ConfigurationDefaultsAreWrittenBelowTheHarnessFolder)
{
  const std::filesystem::path workingDirectory = std::filesystem::current_path();
  {
    ModuleHarness harness(adderOnly);
    harness.set<MhInput>();
    ASSERT_TRUE(harness.init());
    harness.runCycles(1);
    EXPECT_EQ(harness.get<MhOutput>()->value, 7);
    harness.stop();
    EXPECT_EQ(harness.readFile("config/MhAdder.cfg"), "offset=7\n");
  }
  EXPECT_FALSE(std::filesystem::exists(workingDirectory / "config" / "MhAdder.cfg"));
}
} // namespace
