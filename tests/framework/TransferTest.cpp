/*
 * Tests how a representation is copied from one process to another within one program. A
 * configuration line such as `cognition TransferTestCount` in the motion section creates the
 * module cognition2motion, whose update steps make the copy before the modules of motion use it.
 * TransferTestCounter fills three fields that depend on each other, and TransferTestReader checks
 * that they still agree, counting mismatches in torn. Stepping the processes by hand fixes the
 * order of writer and copy, while one test lets them run as real threads. The failure cases look
 * for an error message and for the shared flag stopRequested.
 */
#include "framework/Module.h"
#include "framework/StopFlag.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Stand-ins for the representations and modules of two processes. The list
// and the text make a torn or shared copy visible: every element of `values`
// equals `count`, and `text` spells it.
REPRESENTATION(TransferTestCount,
  (int, count, 0),
  (std::string, text, ""),
  (std::vector<int>, values))
END_REPRESENTATION

REPRESENTATION(TransferTestOther,
  (double, value, 0.0))
END_REPRESENTATION

REPRESENTATION(TransferTestMissing,
  (int, value, 0))
END_REPRESENTATION

// A hand-written serialisation that reads fewer bytes than it writes.
REPRESENTATION_BASE(TransferTestLopsided)
class TransferTestLopsided : public TransferTestLopsidedBase
{
public:
  int a = 1;
  int b = 2;
  void serialize(InStream* in, OutStream* out) override
  {
    // a passes in both directions but b only when writing, so 8 bytes go out and 4 come in. These
    // are the figures the refusal at start-up reports.
    streamMember(in, out, "a", a);
    if(out)
      streamMember(in, out, "b", b);
  }
};

MODULE(TransferTestCounter)
  PROVIDES(TransferTestCount)
  PROVIDES(TransferTestOther)
  PROVIDES(TransferTestLopsided)
  REQUIRES_IF_PROVIDED(TransferTestMissing)
END_MODULE
class TransferTestCounter : public TransferTestCounterBase
{
public:
  void update(TransferTestCount& count) override
  {
    // All three fields follow from the new count: 41 gives the text "count 41" and 41 % 50 + 1 =
    // 42 elements of value 41. The length changes with each step and stays between 1 and 50, so a
    // copy mixing two states does not add up. The reader repeats this formula, so change both
    // together.
    ++count.count;
    count.text = "count " + std::to_string(count.count);
    count.values.assign(static_cast<std::size_t>(count.count % 50 + 1), count.count);
  }
  void update(TransferTestOther& other) override { other.value += 0.5; }
  void update(TransferTestLopsided&) override {}
};
MAKE_MODULE(TransferTestCounter)

MODULE(TransferTestReader)
  REQUIRES(TransferTestCount)
  REQUIRES_IF_PROVIDED(TransferTestOther)
  REQUIRES_IF_PROVIDED(TransferTestMissing)
  REQUIRES_IF_PROVIDED(TransferTestLopsided)
END_MODULE
class TransferTestReader : public TransferTestReaderBase
{
public:
  // Recomputes text and list length from count and compares them with the copy. One bad copy can
  // raise torn several times, once for text or length and once per wrong element, so only a
  // comparison with 0 is meaningful.
  void execute() override
  {
    const TransferTestCount* count = getTransferTestCount();
    // Copies made before the source's first update hold the defaults.
    if(!count || count->count == 0)
      return;
    // Counts only copies with real content, since those still holding the defaults have already
    // returned.
    ++reads;
    if(count->text != "count " + std::to_string(count->count) ||
       count->values.size() != static_cast<std::size_t>(count->count % 50 + 1))
      ++torn;
    for(int value : count->values)
      if(value != count->count)
        ++torn;
    lastCount = count->count;
  }
  // Read by the test's thread while the process runs.
  std::atomic<int> reads{0};
  std::atomic<int> torn{0};
  std::atomic<int> lastCount{-1};
};
MAKE_MODULE(TransferTestReader)

REPRESENTATION(TransferTestUnknown,
  (int, value, 0))
END_REPRESENTATION

MODULE(TransferTestUnknownReader)
  REQUIRES(TransferTestUnknown)
END_MODULE
class TransferTestUnknownReader : public TransferTestUnknownReaderBase
{
};
MAKE_MODULE(TransferTestUnknownReader)

// Declares the lopsided representation in a second process without providing it.
MODULE(TransferTestCounter2)
  REQUIRES_IF_PROVIDED(TransferTestLopsided)
END_MODULE
class TransferTestCounter2 : public TransferTestCounter2Base
{
};
MAKE_MODULE(TransferTestCounter2)

namespace
{
// Joins the step names in order, each followed by a semicolon, so a single comparison covers both
// which steps exist and their sequence.
std::string stepsOf(const testsupport::ModuleHarness& harness, const std::string& process)
{
  std::string text;
  for(const std::string& step : harness.steps(process))
    text += step + ";";
  return text;
}
}

TEST(TransferTest, CopiesTheSourceEveryCycleOfTheDestination)
{
  testsupport::ModuleHarness harness(
    "[cognition]\nTransferTestCounter TransferTestCount\nTransferTestCounter TransferTestOther\n"
    "[motion]\ncognition TransferTestCount\ncognition TransferTestOther\nTransferTestReader\n");
  std::string output = testsupport::ModuleHarness::captureOutput([&] { ASSERT_TRUE(harness.init()); });
  EXPECT_NE(std::string::npos, output.find("Create module cognition2motion")) << output;
  // One module for both lines, with an update step for each.
  EXPECT_EQ("cognition2motion:execute;cognition2motion:updateTransferTestCount;"
            "cognition2motion:updateTransferTestOther;TransferTestReader:execute;",
            stepsOf(harness, "motion"));

  auto* destination = harness.get<TransferTestCount>("motion");
  // Ends the test before the loop dereferences the pointer.
  ASSERT_NE(nullptr, destination);
  for(int cycle = 1; cycle <= 3; ++cycle)
  {
    // The source runs first, so that the copy made in the following motion cycle already carries
    // this cycle's value.
    harness.runCycles(1, "cognition");
    harness.runCycles(1, "motion");
    EXPECT_EQ(cycle, destination->count);
    EXPECT_EQ("count " + std::to_string(cycle), destination->text);
    // cycle % 50 + 1, which for the cycles 1 to 3 is simply cycle + 1.
    EXPECT_EQ(static_cast<std::size_t>(cycle + 1), destination->values.size());
    EXPECT_TRUE(destination->transferred);
    EXPECT_EQ(cycle, destination->updateCounter.load());
  }
  // Three source cycles add 0.5 each, and the second line of the same module brought the result
  // across.
  EXPECT_DOUBLE_EQ(1.5, harness.get<TransferTestOther>("motion")->value);
  // The mark belongs to the copy; the original in the source process stays unmarked.
  EXPECT_FALSE(harness.get<TransferTestCount>("cognition")->transferred);
  auto* reader = harness.module<TransferTestReader>();
  EXPECT_EQ(3, reader->reads);
  EXPECT_EQ(0, reader->torn);
  EXPECT_FALSE(stopRequested.load());
}

TEST(TransferTest, FirstCopyWaitsForTheRunningUpdateLaterOnesSkipIt)
{
  testsupport::ModuleHarness harness(
    "[cognition]\nTransferTestCounter TransferTestCount\n[motion]\ncognition TransferTestCount\nTransferTestReader\n");
  ASSERT_TRUE(harness.init());
  auto* source = harness.get<TransferTestCount>("cognition");
  auto* destination = harness.get<TransferTestCount>("motion");

  // The test plays the source's update step: it holds the mutex while it
  // changes the representation.
  source->mutex.lock();
  // Only count changes for now, so text and values no longer match it. A copy taken at this moment
  // would be inconsistent.
  source->count = 41;
  std::atomic<bool> copied{false};
  // Needs a thread of its own: the first copy blocks on the mutex held here, so running the cycle
  // directly would never return.
  std::thread motion([&] {
    harness.runCycles(1, "motion");
    copied = true;
  });
  // Gives the other thread time to reach the mutex; without the pause, copied could be false
  // merely because the cycle had not begun.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(copied.load()) << "the first copy must wait for the update";
  source->text = "count 41";
  // 41 % 50 + 1 = 42 elements, the length the reader expects for a count of 41.
  source->values.assign(42, 41);
  source->mutex.unlock();
  motion.join();
  EXPECT_EQ(41, destination->count);
  EXPECT_TRUE(destination->transferred);

  // A later copy during an update leaves the previous value, still marked.
  source->mutex.lock();
  source->count = 42;
  source->text = "half-written";
  // This cycle runs on the thread that holds the mutex, so it comes back only because later copies
  // do not wait for it.
  harness.runCycles(1, "motion");
  EXPECT_EQ(41, destination->count);
  EXPECT_EQ("count 41", destination->text);
  // The counter advanced although the value stayed the same: a skipped copy still counts as an
  // update of the destination.
  EXPECT_EQ(2, destination->updateCounter.load());
  source->text = "count 42";
  source->values.assign(43, 42);
  source->mutex.unlock();
  harness.runCycles(1, "motion");
  EXPECT_EQ(42, destination->count);
  // The reader ran in all three motion cycles, including the one with the skipped copy, and found
  // matching fields each time.
  EXPECT_EQ(0, harness.module<TransferTestReader>()->torn);
}

TEST(TransferTest, ThreadedRunNeverSeesATornCopy)
{
  testsupport::ModuleHarness harness(
    "[cognition]\nTransferTestCounter TransferTestCount\n[motion]\ncognition TransferTestCount\nTransferTestReader\n");
  ASSERT_TRUE(harness.init());
  auto* reader = harness.module<TransferTestReader>();
  // Until enough copies were read, however slowly a loaded machine runs the threads.
  testsupport::ModuleHarness::captureOutput(
    [&] { harness.runThreadedUntil([&] { return reader->reads > 10 && reader->lastCount > 10; }); });
  // reads shows that motion really used its copies, and lastCount that they kept up with the
  // source. Repeating the first copy would satisfy only the former.
  EXPECT_GT(reader->reads, 10);
  EXPECT_GT(reader->lastCount, 10);
  EXPECT_EQ(0, reader->torn);
}

TEST(TransferTest, RepresentationTheSourceDoesNotDeclareStopsTheProgram)
{
  testsupport::ModuleHarness harness(
    "[cognition]\nTransferTestCounter TransferTestCount\n"
    "[motion]\ncognition TransferTestUnknown\nTransferTestUnknownReader\n");
  harness.enableLog();
  ASSERT_TRUE(harness.init());
  // The missing representation does not show during initialisation; the transfer notices it in the
  // first motion cycle.
  EXPECT_FALSE(stopRequested.load());
  for(int attempt = 0; attempt < 2; ++attempt)
  {
    // Cleared for each attempt, so the second one proves that the error is raised again in a later
    // cycle and not just once.
    stopRequested = false;
    const std::string output =
      testsupport::ModuleHarness::captureOutput([&] { harness.runCycles(1, "motion"); });
    EXPECT_NE(std::string::npos, output.find("[RepTransfer] ERROR: Representation TransferTestUnknown is not provided.\n"))
      << output;
    EXPECT_NE(std::string::npos,
              output.find("[cognition2motion] ERROR: Representation TransferTestUnknown can not be provided!"))
      << output;
    EXPECT_TRUE(stopRequested.load());
  }
  // Nothing was copied into it.
  EXPECT_FALSE(harness.get<TransferTestUnknown>("motion")->transferred);
}

TEST(TransferTest, RepresentationWithoutProviderInTheSourceStopsTheProgram)
{
  // The source declares TransferTestMissing (required if provided) but has
  // no provider for it, so it never exists there.
  testsupport::ModuleHarness harness(
    "[cognition]\nTransferTestCounter TransferTestCount\n"
    "[motion]\ncognition TransferTestMissing\ncognition TransferTestCount\nTransferTestReader\n");
  ASSERT_TRUE(harness.init());
  // Runs the source once, so the absence of the instance cannot be blamed on a process that has
  // not had a cycle yet.
  harness.runCycles(1, "cognition");
  const std::string output = testsupport::ModuleHarness::captureOutput([&] { harness.runCycles(1, "motion"); });
  // The source knows this name but has no instance of it, hence a different message from the one
  // for an undeclared representation.
  EXPECT_NE(std::string::npos, output.find("[RepTransfer] ERROR: source representation TransferTestMissing instance is NULL\n"))
    << output;
  EXPECT_TRUE(stopRequested.load());
  // The destination has its own instance, which keeps its default because nothing was copied.
  EXPECT_EQ(0, harness.get<TransferTestMissing>("motion")->value);
}

TEST(TransferTest, RepresentationWithoutASafeBinaryFormIsRefusedAtStartUp)
{
  // The check must cover both ways out of a process: the copy inside the program and the transfer
  // over the network.
  for(const char* line : {"cognition TransferTestLopsided", "network TransferTestLopsided"})
  {
    testsupport::ModuleHarness harness(std::string("[cognition]\nTransferTestCounter TransferTestLopsided\n"
                                                   "[motion]\nTransferTestReader\nTransferTestCounter2\n") +
                                       line + "\n");
    bool initialised = false;
    // The result of init is not tested; what counts is the message and the stop flag, both already
    // there before any cycle runs.
    const std::string output = testsupport::ModuleHarness::captureOutput([&] { initialised = harness.init(); });
    EXPECT_NE(std::string::npos, output.find("TransferTestLopsided cannot be")) << output;
    // Writing covers both ints, 2 * 4 = 8 bytes, while reading takes only the first. In a binary
    // stream the reader would then take the remaining 4 bytes for the next field.
    EXPECT_NE(std::string::npos, output.find("it reads 4 of the 8 bytes it writes")) << output;
    EXPECT_TRUE(stopRequested.load()) << line;
    (void)initialised;
  }
}
