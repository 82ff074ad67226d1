#pragma once

// The walking engine in the real controller with stand-in inputs (see
// WalkingEngineInputs.h), one fresh working directory per test.

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "WalkingEngineInputs.h"
#include "framework/DebugRegistry.h"
#include "modules/body/representations/FKModel.h"
#include "modules/motion/QuenmarWalkingEngine/QuenmarWalkingEngine.h"
#include "support/ModuleHarness.h"
#include "support/ShippedFiles.h"

class WalkingEngineFixture : public ::testing::Test
{
protected:
  void TearDown() override { harness.reset(); }

  /** The engine's configuration as shipped (config/QuenmarWalkingEngine.cfg), which users start with. */
  static std::string shippedEngineConfig()
  {
    const std::string text = testsupport::shippedFile("config/QuenmarWalkingEngine.cfg");
    EXPECT_FALSE(text.empty()) << "config/QuenmarWalkingEngine.cfg is not shipped";
    return text;
  }

  /**
   * A fixed record of the engine (tests/data/QuenmarWalkingEngine.reference.cfg,
   * the hand-tuned record the walk was first shipped with) for the tests that
   * work through its numbers: the shipped one is tuned in the real server and
   * moves with every search.
   */
  static std::string referenceEngineConfig()
  {
    const std::string text = testsupport::shippedFile("tests/data/QuenmarWalkingEngine.reference.cfg");
    EXPECT_FALSE(text.empty()) << "tests/data/QuenmarWalkingEngine.reference.cfg is missing";
    return text;
  }

  /** The reference engine configuration with one key's value replaced (the first line of a key wins). */
  static std::string referenceEngineConfigWith(const std::string& key, const std::string& value)
  {
    std::string text = referenceEngineConfig();
    const std::size_t at = text.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key << " is not in the reference engine configuration";
    if(at == std::string::npos)
      return text + key + "=" + value + "\n";
    const std::size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, key + "=" + value);
  }

  /**
   * Creates the controller with the forward kinematics and the engine, fed
   * `inputs`; `engineConfig` becomes config/QuenmarWalkingEngine.cfg when not
   * empty (otherwise the engine creates it at its first cycle, printing its
   * message). `extraModules` are added before the engine; `files` (relative
   * path -> content) are written before the start, e.g. kick files.
   */
  void start(const std::string& engineConfig = referenceEngineConfig(), const std::string& extraModules = "",
             const std::map<std::string, std::string>& files = {})
  {
    create(engineConfig, extraModules, files);
    ASSERT_TRUE(harness->init());
    engine = harness->module<QuenmarWalkingEngine>();
    ASSERT_NE(engine, nullptr);
  }

  /** The controller of start(), not yet initialised. */
  void create(const std::string& engineConfig, const std::string& extraModules,
              const std::map<std::string, std::string>& files)
  {
    harness = std::make_unique<testsupport::ModuleHarness>("[main]\nRobotModelProvider FKModel\n" + extraModules +
                                                           "QuenmarWalkingEngine WalkingEngineOutput\n"
                                                           "QuenmarWalkingEngine WalkingEngineStandOutput\n");
    if(!engineConfig.empty())
      harness->writeFile("config/QuenmarWalkingEngine.cfg", engineConfig);
    for(const auto& file : files)
      harness->writeFile(file.first, file.second);
    feedInputs();
  }

  /** Runs cycles and returns what they printed. */
  std::string run(int cycles = 1)
  {
    return testsupport::ModuleHarness::captureOutput([&] {
      for(int i = 0; i < cycles; ++i)
        cycle();
    });
  }

  /** Runs cycles in which the measured joints are the previous cycle's output (an ideal servo). */
  void runServoed(int cycles)
  {
    for(int i = 0; i < cycles; ++i)
    {
      cycle();
      inputs.jointData.joints = output().joints;
    }
  }

  /** One cycle on the inputs; FrameInfo then advances by its cycle time, as the simulator's clock. */
  void cycle()
  {
    feedInputs();
    harness->runCycles(1);
    if(inputs.advanceTime)
    {
      inputs.frameInfo.timeMs += static_cast<int>(std::lround(inputs.frameInfo.cycleTime * 1000.));
      inputs.frameInfo.time = inputs.frameInfo.timeMs / 1000.;
    }
  }

  void feedInputs()
  {
    testsupport::ModuleHarness& h = *harness;
    h.set(inputs.frameInfo);
    h.set(inputs.playerInfo);
    h.set(inputs.fallState);
    h.set(inputs.headMotionRequest);
    if(inputs.withTorsoPose)
      h.set(inputs.torsoPose);
    h.set(inputs.jointData);
    h.set(inputs.torsoAngles);
    h.set(inputs.robotDimensions);
    h.set(inputs.jointCalibration);
    h.set(inputs.motionRequest);
    h.set(inputs.motionSelection);
    h.set(inputs.groundContactState);
    if(inputs.withArmContact)
      h.set(inputs.armContact);
    if(inputs.withOdometry)
      h.set(inputs.odometry);
  }

  /** Sets the engine's parameter record through `change`. */
  template <class Change>
  void changeParameters(Change change)
  {
    QuenmarWalkingEngine::Parameters p = engine->getParameters();
    change(p);
    engine->setParameters(p);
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

  WalkInputs inputs = WalkInputs::defaults();
  std::unique_ptr<testsupport::ModuleHarness> harness;
  QuenmarWalkingEngine* engine = nullptr;
};
