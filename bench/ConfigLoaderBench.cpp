#include "BenchSupport.h"
#include "framework/Module.h"
#include "modules/body/CognitionConfigLoader.h"
#include "support/ModuleHarness.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

// Stands in for the parser: player 3.
MODULE(ConfigBenchRobot)
  PROVIDES(PlayerInfo)
END_MODULE

class ConfigBenchRobot : public ConfigBenchRobotBase
{
public:
  void update(PlayerInfo& playerInfo) override
  {
    playerInfo.isValid = true;
    playerInfo.unum = 3;
  }
};

MAKE_MODULE(ConfigBenchRobot)

namespace
{
const char* const loaderModules = "[main]\nConfigBenchRobot PlayerInfo\n"
                                  "CognitionConfigLoader FieldDimensions\n"
                                  "CognitionConfigLoader SkillKickParameters\n"
                                  "CognitionConfigLoader CameraInfo\n"
                                  "CognitionConfigLoader ColorConfiguration\n"
                                  "CognitionConfigLoader CameraCalibration\n"
                                  "CognitionConfigLoader OdometryCalibration\n";

const char* const cameraFile = "config/CameraCalibration_nao3.cfg";
const char* const cameraText = "bodyRollCorrection=0.01\nbodyTiltCorrection=0\ncameraRollCorrection=0\n"
                               "cameraTiltCorrection=0.02\nupper2lowerRotation.x=0\nupper2lowerRotation.y=0\n"
                               "upper2lowerRotation.z=0\n";
const char* const odometryFile = "config/OdometryCalibration_nao3.cfg";
const char* const odometryText = "majorDirTransWeight=1.5\n";

// Sets a file's modification time a minute into the past (relative to the working directory).
void age(const char* path)
{
  timespec times[2];
  clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 60;
  times[1] = times[0];
  utimensat(AT_FDCWD, path, times, 0);
}
} // namespace

// A cycle of the cognition configuration loader while nobody edits the
// per-robot calibration files: it looks at their metadata, parses nothing
// and allocates nothing.
static void BM_CognitionConfigCycleUnchangedFiles(benchmark::State& state)
{
  testsupport::ModuleHarness harness(loaderModules);
  harness.writeFile(cameraFile, cameraText);
  harness.writeFile(odometryFile, odometryText);
  age(cameraFile);
  age(odometryFile);
  if(!harness.init())
  {
    state.SkipWithError("the loader could not be set up");
    return;
  }
  harness.runCycles(2); // first loads
  // The loader's own work; the process around it (step log, timing) is measured elsewhere.
  CognitionConfigLoader& loader = *harness.module<CognitionConfigLoader>();
  CameraCalibration& camera = *harness.get<CameraCalibration>();
  OdometryCalibration& odometry = *harness.get<OdometryCalibration>();
  FieldDimensions& field = *harness.get<FieldDimensions>();
  const auto cycle = [&] {
    loader.update(field);
    loader.update(camera);
    loader.update(odometry);
  };
  const int reads = loader.getCalibrationReads();
  const std::size_t before = benchAllocationCount();
  for(auto _ : state)
    cycle();
  const std::size_t allocations = benchAllocationCount() - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  state.counters["parsesPerCycle"] = benchmark::Counter(loader.getCalibrationReads() - reads, benchmark::Counter::kAvgIterations);
  if(allocations != 0)
    state.SkipWithError("the cycle allocated");
  else if(loader.getCalibrationReads() != reads)
    state.SkipWithError("an unchanged file was parsed again");
}
BENCHMARK(BM_CognitionConfigCycleUnchangedFiles);

// For comparison: the same cycle when both files were just edited, so that
// both are parsed (what every cycle would cost without the metadata check).
static void BM_CognitionConfigCycleEditedFiles(benchmark::State& state)
{
  testsupport::ModuleHarness harness(loaderModules);
  harness.writeFile(cameraFile, cameraText);
  harness.writeFile(odometryFile, odometryText);
  if(!harness.init())
  {
    state.SkipWithError("the loader could not be set up");
    return;
  }
  harness.runCycles(2);
  CognitionConfigLoader& loader = *harness.module<CognitionConfigLoader>();
  CameraCalibration& camera = *harness.get<CameraCalibration>();
  OdometryCalibration& odometry = *harness.get<OdometryCalibration>();
  FieldDimensions& field = *harness.get<FieldDimensions>();
  const int reads = loader.getCalibrationReads();
  for(auto _ : state)
  {
    // The files' times are too recent to be trusted: parsed every cycle.
    loader.update(field);
    loader.update(camera);
    loader.update(odometry);
  }
  state.counters["parsesPerCycle"] = benchmark::Counter(loader.getCalibrationReads() - reads, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CognitionConfigCycleEditedFiles);
