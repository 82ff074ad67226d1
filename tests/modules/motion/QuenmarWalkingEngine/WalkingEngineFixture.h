#pragma once

// The walking engine in the real controller with stand-in inputs (see
// WalkingEngineStandIns.h), one fresh working directory per test.

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkingEngineStandIns.h"
#include "framework/DebugRegistry.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

class WalkingEngineFixture : public ::testing::Test
{
protected:
  void SetUp() override { resetWalkStandIns(); }

  void TearDown() override
  {
    harness.reset();
    resetWalkStandIns();
  }

  /** The engine's configuration as shipped (config/QuenmarWalkingEngine.cfg), which users start with. */
  static std::string shippedEngineConfig()
  {
    const std::string text = testsupport::shippedFile("config/QuenmarWalkingEngine.cfg");
    EXPECT_FALSE(text.empty()) << "config/QuenmarWalkingEngine.cfg is not shipped";
    return text;
  }

  /** The shipped engine configuration with one key's value replaced (the first line of a key wins). */
  static std::string shippedEngineConfigWith(const std::string& key, const std::string& value)
  {
    std::string text = shippedEngineConfig();
    const std::size_t at = text.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key << " is not in the shipped engine configuration";
    if(at == std::string::npos)
      return text + key + "=" + value + "\n";
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, key + "=" + value);
  }

  /**
   * Creates the controller; `engineConfig` becomes config/QuenmarWalkingEngine.cfg
   * when not empty (otherwise the engine creates it at its first cycle,
   * printing its message). `extraModules` are added before the engine;
   * `files` (relative path -> content) are written before the start, e.g.
   * kick files.
   */
  void start(const std::string& engineConfig = shippedEngineConfig(), const std::string& extraModules = "",
             const std::map<std::string, std::string>& files = {})
  {
    std::string configuration = walkingEngineConfiguration();
    const std::size_t engineLine = configuration.find("QuenmarWalkingEngine WalkingEngineOutput");
    configuration.insert(engineLine, extraModules);
    harness = std::make_unique<testsupport::ModuleHarness>(configuration);
    if(!engineConfig.empty())
      harness->writeFile("config/QuenmarWalkingEngine.cfg", engineConfig);
    for(const auto& file : files)
      harness->writeFile(file.first, file.second);
    ASSERT_TRUE(harness->init());
    engine = harness->module<QuenmarWalkingEngine>();
    ASSERT_NE(engine, nullptr);
  }

  /** Runs cycles and returns what they printed. */
  std::string run(int cycles = 1)
  {
    return testsupport::ModuleHarness::captureOutput([&] { harness->runCycles(cycles); });
  }

  /** Runs cycles in which the measured joints are the previous cycle's output (an ideal servo). */
  void runServoed(int cycles)
  {
    for(int i = 0; i < cycles; ++i)
    {
      harness->runCycles(1);
      walkStandIns().jointData.joints = output().joints;
    }
  }

  const WalkingEngineOutput& output() const { return *harness->get<WalkingEngineOutput>(); }
  const FKModel& fkModel() const { return *harness->get<FKModel>(); }

  /** Sets a debug value as a client's "set" (permanent) or "setOnce" would. */
  static void setDebugValue(const char* key, const std::string& text, int mode = 2)
  {
    DebugModifyEntry* entry = registerDebugModify(key);
    DebugLock lock;
    entry->setValue = text;
    entry->setMode = mode;
  }

  static void switchDebugRequest(const char* name, int mode)
  {
    getDebugRequest(name);
    findDebugRequest(name)->mode = mode;
  }

  std::unique_ptr<testsupport::ModuleHarness> harness;
  QuenmarWalkingEngine* engine = nullptr;
};
