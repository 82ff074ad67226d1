#include "ModuleHarness.h"
#include "ScratchDir.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/LogProcess.h"
#include "framework/ModuleRegistry.h"
#include "framework/StopFlag.h"

namespace fs = std::filesystem;

namespace testsupport
{
namespace
{
// Working directories of the harnesses alive in this process. A harness whose
// program ends through exit() (a death test of a fatal configuration error)
// is never destroyed; its directory goes at exit all the same. A forked child
// that exits leaves its parent's directories alone.
struct LiveDirectories
{
  std::mutex mutex;
  std::vector<std::pair<pid_t, std::string>> entries;
};

LiveDirectories& liveDirectories()
{
  // The initialiser runs once, so the exit handler is registered once, on first use.
  static LiveDirectories* directories = [] {
    auto* created = new LiveDirectories; // never destroyed: used by the exit handler
    std::atexit([] {
      LiveDirectories& live = liveDirectories();
      std::lock_guard<std::mutex> lock(live.mutex);
      // With an error code remove_all reports failure without throwing; an exception leaving an
      // exit handler would terminate the program.
      std::error_code error;
      for(const auto& [owner, directory] : live.entries)
        if(owner == getpid())
          fs::remove_all(directory, error);
    });
    return created;
  }();
  return *directories;
}

std::string makeWorkDirectory()
{
  const std::string directory = makeTemporaryDirectory("veltrunes-harness-");
  LiveDirectories& live = liveDirectories();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.entries.emplace_back(getpid(), directory);
  return directory;
}

void forgetWorkDirectory(const std::string& directory)
{
  LiveDirectories& live = liveDirectories();
  std::lock_guard<std::mutex> lock(live.mutex);
  live.entries.erase(std::remove_if(live.entries.begin(), live.entries.end(),
                                    [&](const auto& entry) { return entry.second == directory; }),
                     live.entries.end());
}

const char* const moduleFileName = "modules.cfg";

// The handler is the harnesses' as long as one lives; they may go in any order.
int liveHarnesses = 0;
Process::UndeclaredReadHandler handlerBeforeHarnesses = nullptr;

// Every module a test runs is checked against its declarations: reading a
// representation the MODULE block does not list fails the test.
void failUndeclaredRead(const char* moduleName, const char* representationName)
{
  // A non-fatal failure: the test is marked as failed, but the module runs on.
  ADD_FAILURE() << "module " << moduleName << " reads " << representationName
                << " without declaring it in its MODULE block (REQUIRES or USES)";
}
} // namespace

ModuleHarness::ModuleHarness(const std::string& moduleConfiguration)
  : moduleConfiguration(moduleConfiguration),
    workDirectory(makeWorkDirectory()),
    theDebugPlugin(&theController)
{
  theController.setDirectory(workDirectory);
  fs::create_directories(fs::path(workDirectory) / "config");
  writeFile(moduleFileName, moduleConfiguration); // init adds the stand-in's lines
  stopRequested = false;
  DebugPlugin::setInstance(&theDebugPlugin);
  theController.addPlugin(&theDebugPlugin);
  // The first harness saves the previous handler and the last one restores it. With two alive,
  // destroying either leaves the count at 1 and the check in force.
  if(liveHarnesses++ == 0)
    handlerBeforeHarnesses = Process::setUndeclaredReadHandler(&failUndeclaredRead);
}

ModuleHarness::~ModuleHarness()
{
  // Comes first, while the directory, the plugin and the log process still exist.
  stop();
  // Another harness may have installed its own plugin since; that one must stay.
  if(DebugPlugin::getInstance() == &theDebugPlugin)
    DebugPlugin::setInstance(nullptr);
  if(--liveHarnesses == 0)
    Process::setUndeclaredReadHandler(handlerBeforeHarnesses);
  logProcess.reset();
  stopRequested = false;
  std::error_code error;
  fs::remove_all(workDirectory, error);
  forgetWorkDirectory(workDirectory);
}

void ModuleHarness::writeFile(const std::string& relativePath, const std::string& content) const
{
  const fs::path file = fs::path(workDirectory) / relativePath;
  // Lets a test name a file in a folder that does not exist yet.
  fs::create_directories(file.parent_path());
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << content;
}

std::string ModuleHarness::readFile(const std::string& relativePath) const
{
  std::ifstream stream(fs::path(workDirectory) / relativePath, std::ios::binary);
  std::ostringstream text;
  // A missing file gives an empty string, as an empty one does; fileExists() tells them apart.
  text << stream.rdbuf();
  return text.str();
}

bool ModuleHarness::fileExists(const std::string& relativePath) const
{
  return fs::exists(fs::path(workDirectory) / relativePath);
}

void ModuleHarness::enableLog(bool echo)
{
  // Only the first call counts; a different echo later has no effect.
  if(logProcess)
    return;
  writeFile("config/log.cfg", "secondProcess=0\nudp=0\n");
  logProcess = std::make_unique<LogProcess>(echo);
}

void ModuleHarness::addPlugin(ControllerPlugin* plugin)
{
  theController.addPlugin(plugin);
}

bool ModuleHarness::init()
{
  // The stand-in's lines go first in the first process, so that it is selected
  // for what the test feeds even where the configuration names a provider.
  std::string text = moduleConfiguration;
  std::string standInLines;
  for(const auto& each : standIns.all())
    standInLines += std::string(StandIn::getNameStatic()) + " " + each.first + "\n";
  if(!standInLines.empty())
  {
    // For "[a]\nX Y\n" the bracket is at 0 and its line ends at 3, so the lines go in at 4, ahead
    // of "X Y". Without a section, or with a header that has no line break, they go to the very
    // front.
    const std::size_t section = text.find('[');
    const std::size_t lineEnd = section == std::string::npos ? std::string::npos : text.find('\n', section);
    if(lineEnd == std::string::npos)
      text = standInLines + text; // lines before any section go to the default process
    else
      text.insert(lineEnd + 1, standInLines);
  }
  writeFile(moduleFileName, text);
  initialised = true;
  // Another harness built since the constructor ran would have replaced the instance.
  DebugPlugin::setInstance(&theDebugPlugin);
  StandIn::feedFrom(&standIns);
  const bool ok = theController.init(moduleFileName);
  StandIn::feedFrom(nullptr);
  return ok;
}

void ModuleHarness::runCycles(int count, const std::string& processName)
{
  Process* selected = process(processName);
  // A wrong process name is a mistake in the test, so it throws instead of silently running
  // nothing.
  if(!selected)
    throw std::logic_error("no process " + processName);
  for(int i = 0; i < count; ++i)
    selected->runCycle();
}

void ModuleHarness::runThreaded(int milliseconds)
{
  for(const auto& each : theController.getProcesses())
    each->start();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  // Asks the threads to end. The flag may be lowered only after the last one has stopped, or a
  // thread that had not seen it yet would run on; lowering it allows another run.
  stopRequested = true;
  for(const auto& each : theController.getProcesses())
    while(each->getThread() && each->getThread()->isRunning())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stopRequested = false;
}

bool ModuleHarness::runThreadedUntil(const std::function<bool()>& done, int timeoutMs)
{
  for(const auto& each : theController.getProcesses())
    each->start();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Checked once before the deadline matters, so a timeout of 0 still gets one look. The condition
  // is called from this thread while the processes run, so what it reads must allow that.
  bool reached = done();
  while(!reached && std::chrono::steady_clock::now() < deadline)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reached = done();
  }
  stopRequested = true;
  for(const auto& each : theController.getProcesses())
    while(each->getThread() && each->getThread()->isRunning())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stopRequested = false;
  return reached;
}

void ModuleHarness::stop()
{
  // A test may stop early; the destructor's call then does nothing.
  if(stopped)
    return;
  stopped = true;
  theController.stop();
}

std::vector<std::string> ModuleHarness::steps(const std::string& processName) const
{
  std::vector<std::string> names;
  // An unknown process gives an empty list, unlike runCycles(), which throws.
  if(Process* selected = process(processName))
    for(const auto& step : selected->getExecutionOrder())
      names.push_back(step->getName());
  return names;
}

Process* ModuleHarness::process(const std::string& name) const
{
  const auto& processes = theController.getProcesses();
  // An empty name means the first process, or null when there is none.
  if(name.empty())
    return processes.empty() ? nullptr : processes.front().get();
  return theController.findProcess(name);
}

Representation* ModuleHarness::getRepresentation(const std::string& name, const std::string& processName) const
{
  Process* selected = process(processName);
  return selected ? selected->getRepresentation(name.c_str()) : nullptr;
}

Module* ModuleHarness::getModule(const std::string& name) const
{
  ModuleRegistryEntry* entry = Controller::findModuleEntry(name.c_str());
  return entry ? entry->loader->instance : nullptr;
}

std::string ModuleHarness::captureOutput(const std::function<void()>& action)
{
  // Text still buffered from before goes to the real output and not into the capture; the flush
  // after the action brings its last text in. Captures cannot be nested, so the action must not
  // start one itself.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}
}
