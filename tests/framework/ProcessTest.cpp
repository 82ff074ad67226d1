/*
 * Feeds small module configurations to a ModuleHarness and compares the planned step order, the
 * printed report or the run-time trace with exact expectations. In a configuration, "[p]" opens a
 * process and "Provider R" lists a module and selects it to update R; a name alone merely lists
 * it. The toy modules and the recording plugin append to one global journal, so a test clears it
 * just before the part it judges. The remaining tests use free functions, a fake scheduler call or
 * real time to check debug access, threads, priorities and timing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "framework/Controller.h"
#include "framework/ControllerPlugin.h"
#include "framework/DebugRegistry.h"
#include "framework/Module.h"
#include "framework/Process.h"
#include "framework/StopFlag.h"
#include "framework/StopWatch.h"
#include "framework/Thread.h"
#include "support/AgentProcess.h"
#include "support/ModuleHarness.h"

using testsupport::ModuleHarness;
using testsupport::splitLines;

namespace
{
// Lives across the tests of this binary, so entries from earlier harnesses stay until a test
// clears it.
std::vector<std::string> journal;
// A plain bool, so it is changed only before the process threads start and after they have ended.
bool recording = true; // off while processes run in threads

// Stopper and RecordingPlugin push to the journal directly and ignore `recording`, so neither
// belongs in a threaded run: the vector has no lock.
void note(const std::string& entry)
{
  if(recording)
    journal.push_back(entry);
}

// Each tuple is type, name and default. R starts at 0, which is what a reader sees before the
// first update.
REPRESENTATION(R, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(RA, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(RB, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(PtCounter, (int, count, 0), (float, gain, 1.f))
END_REPRESENTATION

MODULE(Provider)
  PROVIDES(R)
END_MODULE

class Provider : public ProviderBase
{
public:
  // Runs inside the first cycle, right before the first execute, not during the harness's init;
  // later cycles skip it.
  void init() override { note("Provider:init"); }
  void execute() override { note("Provider:execute"); }
  void update(R& r) override
  {
    note("Provider:updateR");
    // Counts up instead of assigning, so the value tells how many updates have run: a reader
    // seeing 1 in the second cycle has read the first cycle's result.
    ++r.value;
  }
};

MAKE_MODULE(Provider)

MODULE(Reader)
  REQUIRES(R)
END_MODULE

class Reader : public ReaderBase
{
public:
  // Dereferences without a null test because REQUIRES(R) makes initialisation fail when nothing
  // provides R.
  void execute() override { note("Reader:execute " + std::to_string(getR()->value)); }
};

MAKE_MODULE(Reader)

MODULE(OptionalReader)
  REQUIRES_IF_PROVIDED(R)
END_MODULE

class OptionalReader : public OptionalReaderBase
{
public:
  // A process without a provider of R still starts with this module, so the pointer is tested, not
  // dereferenced.
  void execute() override { note(getR() ? "OptionalReader:R" : "OptionalReader:none"); }
};

MAKE_MODULE(OptionalReader)

/** A second module able to provide R. */
MODULE(OtherProvider)
  PROVIDES(R)
END_MODULE

class OtherProvider : public OtherProviderBase
{
public:
  void update(R& r) override { r.value = 1000; }
};

MAKE_MODULE(OtherProvider)

// A and B need each other's output: no execution order exists.
MODULE(A)
  REQUIRES(RB)
  PROVIDES(RA)
END_MODULE

class A : public ABase
{
public:
  // Empty, as is B's update: initialisation fails on the cycle, so neither body gets to run.
  void update(RA&) override {}
};

MAKE_MODULE(A)

MODULE(B)
  REQUIRES(RA)
  PROVIDES(RB)
END_MODULE

class B : public BBase
{
public:
  void update(RB&) override {}
};

MAKE_MODULE(B)

/** Sets the stop flag in the middle of a cycle. */
MODULE(Stopper)
END_MODULE

class Stopper : public StopperBase
{
public:
  void execute() override
  {
    journal.push_back("Stopper:execute");
    // The flag is looked at between steps, so this step still finishes and gets its afterAction
    // hook, while the step behind it is dropped.
    stopRequested = true;
  }
};

MAKE_MODULE(Stopper)

MODULE(PtCounterProvider)
  PROVIDES(PtCounter)
END_MODULE

class PtCounterProvider : public PtCounterProviderBase
{
public:
  // Adds to whatever value is present, so a value set through the debug entry carries on from
  // there: 40 becomes 41 in the next cycle.
  void update(PtCounter& counter) override { ++counter.count; }
};

MAKE_MODULE(PtCounterProvider)

/** Reads last cycle's R: listed before the provider, it is not ordered after it. */
MODULE(LastCycleReader)
  USES(R)
END_MODULE

class LastCycleReader : public LastCycleReaderBase
{
public:
  // Null without a provider of R. With one, the first cycle yields the default 0 and the second
  // yields 1.
  void execute() override { note("LastCycleReader:execute " + (getR() ? std::to_string(getR()->value) : "none")); }
};

MAKE_MODULE(LastCycleReader)

/** Reaches past its declarations to the process's R: the read the process reports. */
MODULE(UndeclaredReader)
END_MODULE

class UndeclaredReader : public UndeclaredReaderBase
{
public:
  void execute() override
  {
    // Looked up by name, so this module works only in a configuration whose process is called p.
    const Process* process = Controller::getInstance()->findProcess("p");
    note(std::string("UndeclaredReader:") + (process->getRepresentation("R") ? "R" : "none"));
  }
};

MAKE_MODULE(UndeclaredReader)

std::vector<std::string> undeclaredReads;

// A free function, since the handler is passed as a plain function pointer. Both names are copied
// into a string, so the list does not depend on the pointers staying valid.
void recordUndeclaredRead(const char* moduleName, const char* representationName)
{
  undeclaredReads.push_back(std::string(moduleName) + " " + representationName);
}

// Writes one journal entry per hook, which shows how the hooks interleave with what the modules
// note themselves.
class RecordingPlugin : public ControllerPlugin
{
public:
  using ControllerPlugin::ControllerPlugin;
  void init() override
  {
    // Plugins are initialised before any module exists.
    const ModuleRegistryEntry* entry = Controller::findModuleEntry("Provider");
    // The loader's instance pointer stays null until the module is created, so "none" proves that
    // this hook came first.
    journal.push_back(std::string("plugin:init modules=") + (entry->loader->instance ? "some" : "none"));
  }
  void deinit() override { journal.push_back("plugin:deinit"); }
  void beforeAction(Process*, Action* action) override { journal.push_back("before " + action->getName()); }
  void afterAction(Process*, Action* action) override { journal.push_back("after " + action->getName()); }
  void afterCycle(Process* process) override { journal.push_back("afterCycle " + process->getName()); }
};

// Returns the captured text so that tests of failing configurations can compare the report; with
// `expected` false, a successful init is the test failure.
std::string initQuietly(ModuleHarness& harness, bool expected = true)
{
  // Starts as the opposite of the expected result, so the check fails unless the lambda really
  // assigns it.
  bool result = !expected;
  std::string output = ModuleHarness::captureOutput([&] { result = harness.init(); });
  EXPECT_EQ(result, expected) << output;
  return output;
}

/** The lines of `output` from the first one that starts with `first`. */
std::vector<std::string> linesFrom(const std::string& output, const std::string& first)
{
  std::vector<std::string> lines = splitLines(output);
  // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
  for(std::size_t i = 0; i < lines.size(); ++i)
    if(lines[i].rfind(first, 0) == 0)
      return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
  // An empty list makes the caller's comparison fail when the report was never printed.
  return {};
}
} // namespace

TEST(ProcessExecutionOrder, ProvidersComeFirstWhateverTheListOrder)
{
  // A module contributes its execute step and then one update step for a representation it was
  // selected for.
  const std::vector<std::string> expected{"Provider:execute", "Provider:updateR", "Reader:execute"};
  for(const char* configuration : {"[p]\nReader\nProvider R\n", "[p]\nProvider R\nReader\n"})
  {
    ModuleHarness harness(configuration);
    initQuietly(harness);
    // steps() gives the planned order; no cycle has run here, so the journal plays no part.
    EXPECT_EQ(harness.steps(), expected) << configuration;
  }
}

TEST(ProcessExecutionOrder, SelectionDecidesWhoUpdates)
{
  struct Case
  {
    const char* configuration;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases{
      // Listed without a representation: executes, updates nothing.
      {"[p]\nProvider\nOptionalReader\n", {"Provider:execute", "OptionalReader:execute"}},
      // The first selection in a process wins.
      {"[p]\nOtherProvider R\nProvider R\nReader\n",
       {"OtherProvider:execute", "OtherProvider:updateR", "Provider:execute", "Reader:execute"}},
      // A repeated line adds the module once.
      {"[p]\nProvider R\nProvider R\nReader\n", {"Provider:execute", "Provider:updateR", "Reader:execute"}},
      // Requires-if-provided waits for the provider only when there is one.
      {"[p]\nOptionalReader\nProvider R\n", {"Provider:execute", "Provider:updateR", "OptionalReader:execute"}},
      {"[p]\nOptionalReader\n", {"OptionalReader:execute"}},
      // No modules: an empty order.
      {"[p]\n", {}},
  };
  for(const Case& c : cases)
  {
    ModuleHarness harness(c.configuration);
    initQuietly(harness);
    EXPECT_EQ(harness.steps(), c.steps) << c.configuration;
  }
}

TEST(ProcessExecutionOrder, ReportsMissingProviders)
{
  // OptionalReader lacks R as well but must stay out of the report, because its declaration does
  // not demand a provider.
  ModuleHarness harness("[p]\nReader\nOptionalReader\n");
  const std::string output = initQuietly(harness, false);
  EXPECT_EQ(linesFrom(output, "Process p:"),
            (std::vector<std::string>{"Process p: Could not create execution order!",
                                      "Representations without provider:", "    R (required by Reader)", "Cycles:",
                                      "Could not initialize p process!"}));
}

TEST(ProcessExecutionOrder, UsedRepresentationNeitherOrdersNorBlocks)
{
  {
    ModuleHarness harness("[p]\nLastCycleReader\nProvider R\n");
    initQuietly(harness);
    EXPECT_EQ(harness.steps(), (std::vector<std::string>{"LastCycleReader:execute", "Provider:execute", "Provider:updateR"}));
    // Initialisation alone does not run the modules, so clearing here leaves exactly the entries
    // of the two cycles.
    journal.clear();
    harness.runCycles(2);
    // Cycle one reads 0 and then updates R to 1; cycle two reads that 1 before the next update.
    // Provider:init shows up once, in cycle one.
    EXPECT_EQ(journal, (std::vector<std::string>{"LastCycleReader:execute 0", "Provider:init", "Provider:execute",
                                                 "Provider:updateR", "LastCycleReader:execute 1", "Provider:execute",
                                                 "Provider:updateR"}));
  }
  {
    // Without a provider the module still runs and reads nothing.
    ModuleHarness harness("[p]\nLastCycleReader\n");
    initQuietly(harness);
    journal.clear();
    harness.runCycles(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"LastCycleReader:execute none"}));
  }
}

TEST(ProcessExecutionOrder, ReportListsUsersOfMissingRepresentations)
{
  // LastCycleReader alone would start without R. Reader's requirement causes the failure, and the
  // user is then named beside it.
  ModuleHarness harness("[p]\nReader\nLastCycleReader\n");
  const std::string output = initQuietly(harness, false);
  EXPECT_EQ(linesFrom(output, "Process p:"),
            (std::vector<std::string>{"Process p: Could not create execution order!",
                                      "Representations without provider:",
                                      "    R (required by Reader; used by LastCycleReader)", "Cycles:",
                                      "Could not initialize p process!"}));
}

TEST(ProcessDeclarations, ReadOfAnUndeclaredRepresentationIsReported)
{
  // Reader and LastCycleReader read R too, but through REQUIRES and USES, so they must not add
  // reports.
  ModuleHarness harness("[p]\nProvider R\nReader\nLastCycleReader\nUndeclaredReader\n");
  initQuietly(harness);
  undeclaredReads.clear();
  // The handler is static, shared by all processes, so the previous one is kept and put back for
  // the tests that follow.
  const Process::UndeclaredReadHandler previous = Process::setUndeclaredReadHandler(&recordUndeclaredRead);
  journal.clear();
  harness.runCycles(2);
  Process::setUndeclaredReadHandler(previous);
  // The read still answers: the report is the check, not a change of behaviour.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "UndeclaredReader:R"), 2);
  // One entry per cycle, with no merging of repeated reads.
  EXPECT_EQ(undeclaredReads, (std::vector<std::string>{"UndeclaredReader R", "UndeclaredReader R"}));

  // Outside a module's step (the test itself, a plugin) nothing is checked.
  undeclaredReads.clear();
  Process::setUndeclaredReadHandler(&recordUndeclaredRead);
  EXPECT_NE(harness.process()->getRepresentation("R"), nullptr);
  Process::setUndeclaredReadHandler(previous);
  EXPECT_TRUE(undeclaredReads.empty());
}

TEST(ProcessDeclarations, DefaultReportNamesModuleAndRepresentation)
{
  ModuleHarness harness("[p]\nProvider R\nUndeclaredReader\n");
  initQuietly(harness);
  // Null selects the built-in report, which goes to stderr; capturing therefore has to begin
  // before the cycle runs.
  const Process::UndeclaredReadHandler previous = Process::setUndeclaredReadHandler(nullptr);
  testing::internal::CaptureStderr();
  harness.runCycles(1);
  const std::string errors = testing::internal::GetCapturedStderr();
  Process::setUndeclaredReadHandler(previous);
  EXPECT_NE(errors.find("Module UndeclaredReader reads R without declaring it!\n"), std::string::npos) << errors;
}

TEST(ProcessExecutionOrder, ReportsEveryModuleOfACycle)
{
  ModuleHarness harness("[p]\nA RA\nB RB\n");
  const std::string output = initQuietly(harness, false);
  // The same loop is printed once from each module on it, so both A and B begin a line of their
  // own.
  EXPECT_EQ(linesFrom(output, "Process p:"),
            (std::vector<std::string>{"Process p: Could not create execution order!",
                                      "Representations without provider:", "Cycles:",
                                      "    A -> RA -> B -> RB -> A", "    B -> RB -> A -> RA -> B",
                                      "Could not initialize p process!"}));
}

TEST(ProcessExecutionOrder, RejectsASelectionTheModuleCannotProvide)
{
  // Reader declares R but cannot provide it.
  ModuleHarness harness("[p]\nReader R\nProvider\n");
  const std::string output = initQuietly(harness, false);
  // Matching both lines as one string shows that initialisation stops at the bad selection, with
  // no execution order report in between.
  EXPECT_NE(output.find("Module Reader not able to provide R!\nCould not initialize p process!\n"),
            std::string::npos)
      << output;
}

TEST(ProcessCycle, HooksInitExecuteAndUpdateInOrder)
{
  ModuleHarness harness("[p]\nReader\nProvider R\n");
  // Declared after the harness and so destroyed before it; harness.stop() has to run first, while
  // the plugin can still receive deinit.
  RecordingPlugin plugin(&harness.controller());
  harness.addPlugin(&plugin);
  // Cleared before initialisation, unlike in most tests here, because the plugin's init entry is
  // part of the expectation.
  journal.clear();
  initQuietly(harness);
  harness.runCycles(2);
  harness.stop();
  // Reader is listed first yet runs last, and so reads the value updated in the same cycle: 1,
  // then 2.
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "plugin:init modules=none",
                         "before Provider:execute", "Provider:init", "Provider:execute", "after Provider:execute",
                         "before Provider:updateR", "Provider:updateR", "after Provider:updateR",
                         "before Reader:execute", "Reader:execute 1", "after Reader:execute", "afterCycle p",
                         "before Provider:execute", "Provider:execute", "after Provider:execute",
                         "before Provider:updateR", "Provider:updateR", "after Provider:updateR",
                         "before Reader:execute", "Reader:execute 2", "after Reader:execute", "afterCycle p",
                         "plugin:deinit"}));
}

TEST(ProcessCycle, StopFlagEndsTheCycleBeforeTheNextStep)
{
  // Stopper declares no representations and comes out between Provider and Reader, so Reader is
  // the step that must be missing.
  ModuleHarness harness("[p]\nProvider R\nStopper\nReader\n");
  RecordingPlugin plugin(&harness.controller());
  harness.addPlugin(&plugin);
  initQuietly(harness);
  journal.clear();
  // Switched on after initialisation, so the captured text holds just the three step lines and the
  // timing line.
  harness.enableLog();
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(1); });
  EXPECT_EQ(journal, (std::vector<std::string>{"before Provider:execute", "Provider:init", "Provider:execute",
                                               "after Provider:execute", "before Provider:updateR",
                                               "Provider:updateR", "after Provider:updateR",
                                               "before Stopper:execute", "Stopper:execute",
                                               "after Stopper:execute"}));
  // No afterCycle, but the timing line is written all the same.
  const std::vector<std::string> lines = splitLines(output);
  // An ASSERT, because the checks below index four lines and would read past the end of a shorter
  // list.
  ASSERT_EQ(lines.size(), 4u) << output;
  EXPECT_EQ(lines[0], "[p] Provider:execute");
  EXPECT_EQ(lines[1], "[p] Provider:updateR");
  EXPECT_EQ(lines[2], "[p] Stopper:execute");
  EXPECT_EQ(lines[3].rfind("[p] p thread timing  cpu ms: ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("  wall time ms: "), std::string::npos);
  harness.stop(); // the stop deinitialises the plugin, which goes out of scope before the harness
}

TEST(ProcessCycle, DebugSetAndWatchOfARepresentation)
{
  ModuleHarness harness("[p]\nPtCounterProvider PtCounter\n");
  initQuietly(harness);
  // The first request registers the key; a client then sets and watches it.
  EXPECT_EQ(getDebugModify("representation:PtCounter"), nullptr);
  // Registering before the cycle gives the process an entry to find when it updates the
  // representation.
  DebugModifyEntry* entry = registerDebugModify("representation:PtCounter");
  {
    // The lock covers the writes to the entry and is released at the end of the block, before the
    // cycle starts.
    DebugLock lock;
    entry->setValue = "[count] 40 [gain] 0.5";
    // Mode 1 applies the value once; the process sets the mode back to 0 when that is done.
    entry->setMode = 1;
    entry->watchCount = 1;
  }
  harness.runCycles(1);
  const PtCounter* counter = harness.get<PtCounter>();
  // The set comes after the provider's update: the update makes 1, then the set replaces it with
  // 40. The other way round would give 41.
  EXPECT_EQ(counter->count, 40);
  EXPECT_FLOAT_EQ(counter->gain, 0.5f);
  EXPECT_EQ(entry->setMode.load(), 0);
  {
    DebugLock lock;
    // The watched text prints the float with six decimals and ends in a space.
    EXPECT_EQ(entry->value, "[count] 40 [gain] 0.500000 ");
  }
  // A one-time set is applied once; the provider owns the value again.
  harness.runCycles(1);
  // The pointer fetched after the first cycle is still used here, so the representation has to
  // stay at the same address between cycles.
  EXPECT_EQ(counter->count, 41);
  entry->watchCount = 0;
}

TEST(ProcessCycle, DebugPluginReportsOneStepPerCycle)
{
  ModuleHarness harness("[p]\nProvider R\nReader\n");
  harness.enableLog();
  initQuietly(harness);
  const std::string output = ModuleHarness::captureOutput([&] { harness.runCycles(6); });
  std::vector<std::string> reported;
  for(const std::string& line : splitLines(output))
    if(line.rfind("[Timing] ", 0) == 0)
    {
      // "[Timing] <step>(<µs>) "
      EXPECT_EQ(line.back(), ' ') << line;
      EXPECT_EQ(line[line.size() - 2], ')') << line;
      // The prefix is 9 characters long. In "[Timing] Reader:execute(12) " the bracket is at 23,
      // so 14 characters are taken: "Reader:execute".
      reported.push_back(line.substr(9, line.find('(') - 9));
    }
  // Guards the iterator arithmetic below, which needs six entries.
  ASSERT_EQ(reported.size(), 6u) << output;
  // Three steps: each reported once every three cycles.
  EXPECT_EQ(std::vector<std::string>(reported.begin(), reported.begin() + 3),
            std::vector<std::string>(reported.begin() + 3, reported.end()));
  // Sorted because the test leaves open which step the rotation starts with.
  std::vector<std::string> sorted(reported.begin(), reported.begin() + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"Provider:execute", "Provider:updateR", "Reader:execute"}));
  EXPECT_EQ(harness.debugPlugin().getContext(harness.process())->timing.size(), 3u);
}

TEST(ProcessCycle, DebugContextsFollowTheModuleConfiguration)
{
  ModuleHarness harness("[p]\nProvider R\nReader\n[q]\nPtCounterProvider PtCounter\n");
  initQuietly(harness);
  DebugContext* p = harness.debugPlugin().getContext(harness.process("p"));
  DebugContext* q = harness.debugPlugin().getContext(harness.process("q"));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(p, q);
  // The lookup takes module names as well as representation names.
  EXPECT_EQ(DebugPlugin::getDebugContext("Reader"), p);
  EXPECT_EQ(DebugPlugin::getDebugContext("PtCounter"), q);
  // Unknown names get the process of the alphabetically first representation.
  EXPECT_EQ(DebugPlugin::getDebugContext("Unknown"), q);
  EXPECT_EQ(harness.get<PtCounter>("q")->debugContext, q);
  EXPECT_EQ(harness.get<R>("p")->debugContext, p);
}

TEST(ProcessThreads, TwoProcessesRunUntilTheStopFlag)
{
  ModuleHarness harness("[p]\nProvider R\nReader\n[q]\nPtCounterProvider PtCounter\n");
  initQuietly(harness);
  // Modules of both processes would otherwise append to the journal at the same time.
  recording = false;
  const std::string output = ModuleHarness::captureOutput([&] { harness.runThreaded(200); });
  recording = true;
  EXPECT_NE(output.find("Process p started."), std::string::npos);
  EXPECT_NE(output.find("Process q started."), std::string::npos);
  // Read without a lock, which relies on runThreaded having ended both threads by the time it
  // returns; the isRunning checks confirm that.
  EXPECT_GT(harness.get<PtCounter>("q")->count, 0);
  EXPECT_GT(harness.get<R>("p")->value, 0);
  EXPECT_FALSE(harness.process("p")->getThread()->isRunning());
  EXPECT_FALSE(harness.process("q")->getThread()->isRunning());
}

namespace
{
int acceptedAbove = 0; // the fake scheduler refuses priorities above this with EPERM
// When nonzero, returned for each attempt whatever its priority, ahead of the EPERM rule.
int otherError = 0;
std::vector<int> attempts;

// Follows the pthread convention of returning the error number instead of setting errno.
int fakeSetSchedParam(pthread_t, int policy, const sched_param* param)
{
  EXPECT_EQ(policy, SCHED_FIFO);
  attempts.push_back(param->sched_priority);
  if(otherError)
    return otherError;
  return param->sched_priority > acceptedAbove ? EPERM : 0;
}
} // namespace

TEST(ProcessThreads, RealtimePriorityIsLoweredUntilPermitted)
{
  const int highest = sched_get_priority_max(SCHED_FIFO);
  struct Case
  {
    int processPriority;
    int permitted;
    int error;
    int granted;
    const char* standardOutput;
    const char* standardError;
  };
  // With 10 requested and 7 permitted, 10, 9 and 8 are refused and 7 is granted. The refusals
  // produce a single stderr line, and the change is announced on stdout.
  const std::vector<Case> cases{
      {0, 99, 0, 0, "", ""},
      {10, 99, 0, 10, "", ""},
      {10, 7, 0, 7, "Requested priority not permitted. Changed to 7.\n",
       "pthread_setschedparam: Operation not permitted\n"},
      {15, 50, 0, 50, "Requested priority not permitted. Changed to 50.\n",
       "pthread_setschedparam: Operation not permitted\n"},
      // Nothing permitted: one report, then the default policy.
      {3, 0, 0, 0, "", "pthread_setschedparam: Operation not permitted\n"},
      // Any other error ends the attempts at once.
      {5, 99, EINVAL, 0, "", "pthread_setschedparam: Invalid argument\n"},
  };
  for(const Case& c : cases)
  {
    acceptedAbove = c.permitted;
    otherError = c.error;
    attempts.clear();
    // No case expects -1, so a lambda that never assigns the result is noticed.
    int granted = -1;
    testing::internal::CaptureStderr();
    const std::string output = ModuleHarness::captureOutput(
        [&] { granted = applyRealtimePriority(pthread_self(), c.processPriority, &fakeSetSchedParam); });
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(granted, c.granted) << c.processPriority;
    EXPECT_EQ(output, c.standardOutput) << c.processPriority;
    EXPECT_EQ(errors, c.standardError) << c.processPriority;
    if(c.processPriority == 15 && !attempts.empty())
    {
      // A request of 15 starts from the system's highest FIFO priority, not from 15, which is how
      // 50 can be granted.
      EXPECT_EQ(attempts.front(), highest);
    }
    if(c.processPriority == 3)
    {
      // The descent goes by one and ends at 1; 0 is not tried.
      EXPECT_EQ(attempts, (std::vector<int>{3, 2, 1}));
    }
  }
}

TEST(ProcessThreads, StopWatchSeparatesWallAndCpuTime)
{
  StopWatch watch;
  watch.start();
  // Sleeping passes wall time but uses almost no CPU time, so the two readings must differ
  // clearly.
  usleep(30000);
  watch.stop();
  EXPECT_GE(watch.wallMilliseconds(), 29.0);
  EXPECT_LT(watch.cpuMilliseconds(), 10.0);
  EXPECT_NEAR(watch.wallSeconds() * 1e3, watch.wallMilliseconds(), 1e-6);
  EXPECT_NEAR(watch.wallMicroseconds() / 1e3, watch.wallMilliseconds(), 1e-6);

  watch.start();
  // Volatile keeps the compiler from removing the loop, whose purpose is to use CPU time.
  volatile double sink = 0;
  for(int i = 0; i < 20000000; ++i)
    sink = sink + i * 0.5;
  watch.stop();
  EXPECT_GT(watch.cpuMicroseconds(), 1000.0);
  EXPECT_NEAR(watch.cpuSeconds() * 1e3, watch.cpuMilliseconds(), 1e-6);
}
