/*
 * Checks the registry through which a debug server switches drawings on and reads or changes
 * values inside running code. The code that owns a value asks by name at each access: the first
 * ask registers the name and returns nothing, and later asks return the entry only while somebody
 * uses it. A test plays both sides, changing mode, watch count and set text as the server would
 * and then accessing the value as its owner. Set text is parsed strictly and refused as a whole if
 * any part is wrong. The last test runs both sides in separate threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/DebugRegistry.h"
#include "framework/Streamable.h"

namespace
{
// Names are process-wide and never removed: every test uses its own.
std::string unique(const char* base)
{
  // The count is appended after a colon, giving for example "module:Test:draw:1".
  static int counter = 0;
  return std::string(base) + ":" + std::to_string(++counter);
}

STREAMABLE(Target,
  (double, x, 1.0),
  (int, n, 2))
END_STREAMABLE

enum class Side : int { left = 0, right = 1 };
using Points = std::vector<Target>;

// The shapes a representation has: numbers of each width, a flag, an
// enumeration, a name, a list of objects.
STREAMABLE(Shaped,
  (float, angle, 0.5f),
  (unsigned char, level, 7),
  (bool, on, true),
  (Side, side, Side::right),
  (std::string, name, "nao"),
  (Points, points, Points(2)))
END_STREAMABLE
} // namespace

TEST(DebugRegistry, RequestsSwitchOnOnceAndOff)
{
  const std::string name = unique("module:Test:draw");
  // Clears the flag that names registered by earlier tests may have left raised, so the checks
  // below see only this test's name.
  takeNewDebugRequests();
  EXPECT_EQ(getDebugRequest(name.c_str()), nullptr);
  EXPECT_TRUE(takeNewDebugRequests());
  // Taking the flag also clears it, so a second call returns false until another new name appears.
  EXPECT_FALSE(takeNewDebugRequests());

  DebugRequest* request = findDebugRequest(name);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->name, name);
  EXPECT_EQ(request->mode.load(), 0);
  // The mark on the entry is separate from the common flag: taking the flag above did not clear
  // it.
  EXPECT_EQ(request->isNew.load(), 1);
  EXPECT_EQ(getDebugRequest(name.c_str()), nullptr);
  // An ask while the request is off returns null and is not counted.
  EXPECT_EQ(request->accessCount.load(), 0);
  EXPECT_FALSE(takeNewDebugRequests()) << "only new names raise the flag";

  // On: returned at every access with its text emptied and the access counted.
  request->mode = 2;
  for(int access = 1; access <= 3; ++access)
  {
    DebugRequest* got = getDebugRequest(name.c_str());
    ASSERT_EQ(got, request);
    EXPECT_EQ(got->text, "");
    EXPECT_EQ(got->accessCount.load(), access);
    got->addText("line " + std::to_string(access));
  }
  EXPECT_EQ(request->text, "line 3");

  // A request that sets itself to once is returned until the server switches it off.
  request->mode = 1;
  // Asking does not use up mode 1 here, unlike the one-time set of a value. This is the fourth
  // counted access.
  EXPECT_NE(getDebugRequest(name.c_str()), nullptr);
  request->mode = 0;
  EXPECT_EQ(getDebugRequest(name.c_str()), nullptr);
  EXPECT_EQ(request->accessCount.load(), 4);
}

TEST(DebugRegistry, ValuesAreReturnedOnlyWhileWatchedOrSet)
{
  const std::string key = unique("module:Test:value");
  takeNewDebugKeys();
  EXPECT_EQ(getDebugModify(key), nullptr);
  EXPECT_TRUE(takeNewDebugKeys());
  DebugModifyEntry* entry = findDebugModify(key);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->value, key);
  EXPECT_EQ(entry->isNew.load(), 1);
  // Registering a known key returns the existing entry and does not raise the flag for new keys.
  EXPECT_EQ(registerDebugModify(key.c_str()), entry);
  EXPECT_FALSE(takeNewDebugKeys());

  struct Case
  {
    int watchCount;
    int setMode;
    bool returned;
  };
  // An entry is returned when it is watched or has a set mode other than 0. Of the five rows only
  // the first is idle, so four accesses are counted.
  const std::vector<Case> cases = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {0, 2, true}, {2, 2, true}};
  int accesses = 0;
  for(const Case& c : cases)
  {
    entry->watchCount = c.watchCount;
    entry->setMode = c.setMode;
    EXPECT_EQ(getDebugModify(key.c_str()) != nullptr, c.returned) << c.watchCount << " " << c.setMode;
    accesses += c.returned ? 1 : 0;
    EXPECT_EQ(entry->accessCount.load(), accesses);
  }
  // Entries are not removed, so this one is left idle for the tests that follow.
  entry->watchCount = 0;
  entry->setMode = 0;
}

TEST(DebugRegistry, OwnerAppliesSetsAndPublishesWatchedText)
{
  const std::string key = unique("representation:Target");
  Target target;
  // The first call only registers the key; false tells the owner that nothing was read or
  // published.
  EXPECT_FALSE(debugModify(key.c_str(), target));
  DebugModifyEntry* entry = findDebugModify(key);
  ASSERT_NE(entry, nullptr);

  // Watched: the whole object as its members, without braces.
  entry->watchCount = 1;
  EXPECT_TRUE(debugModify(key.c_str(), target));
  EXPECT_EQ(entry->value, "[x] 1.000000 [n] 2 ");

  // Set once: read, then consumed.
  {
    DebugLock lock;
    // The object is given as its members without outer braces, and whole numbers may be
    // hexadecimal: 0x10 arrives as 16.
    entry->setValue = "[x] 0.5 [n] 0x10";
  }
  entry->setMode = 1;
  EXPECT_TRUE(debugModify(key.c_str(), target));
  EXPECT_EQ(target.x, 0.5);
  EXPECT_EQ(target.n, 16);
  EXPECT_EQ(entry->setMode.load(), 0);
  EXPECT_EQ(entry->value, "[x] 0.500000 [n] 16 ");

  // Permanent: applied at every access.
  entry->setMode = 2;
  // Changed by the owner between two accesses; the permanent set puts 16 back at the next one.
  target.n = 99;
  EXPECT_TRUE(debugModify(key.c_str(), target));
  EXPECT_EQ(target.n, 16);
  EXPECT_EQ(entry->setMode.load(), 2);

  entry->watchCount = 0;
  entry->setMode = 0;
  target.n = 5;
  // With no watcher and no set mode, the value of the owner is left alone.
  EXPECT_FALSE(debugModify(key.c_str(), target));
  EXPECT_EQ(target.n, 5);

  // A plain value is one word.
  const std::string scalarKey = unique("module:Test:gain");
  double gain = 0.25;
  // Registers the key, so that the entry exists to be watched; the second call then publishes the
  // text.
  debugModify(scalarKey.c_str(), gain);
  DebugModifyEntry* scalar = findDebugModify(scalarKey);
  scalar->watchCount = 1;
  debugModify(scalarKey.c_str(), gain);
  EXPECT_EQ(scalar->value, "0.250000 ");
  scalar->watchCount = 0;
}

TEST(DebugRegistry, SetTextThatIsNoSoundValueIsRefusedAndChangesNothing)
{
  // Member names in brackets are optional: this text has them, while the texts in the table below
  // give the same members in order without them.
  const std::string good = "[angle] 0.25 [level] 9 [on] false [side] 0 [name] robot [points] 2 {[x] 1 [n] 2} {[x] 3 [n] 4}";
  Shaped fromGood;
  // An empty result means the text was accepted; otherwise the result says what is wrong.
  EXPECT_EQ(vt::readDebugText(good, fromGood), "");
  EXPECT_EQ(fromGood.angle, 0.25f);
  EXPECT_EQ(fromGood.side, Side::left);
  EXPECT_EQ(fromGood.points[1].n, 4);

  // Members are read in the order angle, level, on, side, name, points. "-1" is a valid angle, so
  // what is missing is the rest; 256 does not fit the unsigned char level, and "0.25x" fails
  // because the whole word must be a number. The list must have exactly the 2 elements the value
  // already holds, and nothing may follow the last one.
  const struct
  {
    std::string text;
    const char* problem;
  } cases[] = {
    {"-1", "the text ends before the value does"},
    {"", "the text ends before the value does"},
    {"nan 9 false 0 robot 2 {1 2} {3 4}", "\"nan\" is out of range"},
    {"inf 9 false 0 robot 2 {1 2} {3 4}", "\"inf\" is out of range"},
    {"1e308 9 false 0 robot 2 {1 2} {3 4}", "\"1e308\" is out of range"}, // beyond a float
    {"0.25 256 false 0 robot 2 {1 2} {3 4}", "\"256\" is out of range"},
    {"0.25 -1 false 0 robot 2 {1 2} {3 4}", "\"-1\" is out of range"},
    {"0.25x 9 false 0 robot 2 {1 2} {3 4}", "\"0.25x\" is not a number"},
    {"0.25 9 yes 0 robot 2 {1 2} {3 4}", "\"yes\" is neither true nor false"},
    {"0.25 9 false 7 robot 2 {1 2} {3 4}", "7 is no value of the enumeration"},
    {"0.25 9 false 0 robot 0", "a list of 0 elements where the value has 2"},
    {"0.25 9 false 0 robot 3 {1 2} {3 4} {5 6}", "a list of 3 elements where the value has 2"},
    {"0.25 9 false 0 robot 2 {1 2} 3 4", "an object \"{...}\" expected"},
    {"0.25 9 false 0 robot 2 {1 2} }", "an object \"{...}\" expected"},
    {"0.25 9 false 0 robot 2 {1 2} {3", "the text ends before the value does"},
    {"0.25 9 false 0 robot 2 {1 2} {3 4} 5", "unexpected text after the value"},
    // The right count with fewer characters left than elements: the list
    // must not shrink to what is left before the text is refused.
    {"0.25 9 false 0 robot 2", "an object \"{...}\" expected"},
    {"0.25 9 false 0 robot 2 {", "the text ends before the value does"},
    {"0.25 9 false 0 robot 2 }", "an object \"{...}\" expected"},
  };
  for(const auto& c : cases)
  {
    // A fresh object for each text, so that no row depends on what an earlier one left behind.
    Shaped value;
    EXPECT_EQ(vt::readDebugText(c.text, value), c.problem) << c.text;
    EXPECT_EQ(value.points.size(), 2u) << c.text;
  }

  // Through the registry: the owner's value stays as it was, the entry says why.
  const std::string key = unique("representation:Shaped");
  Shaped owned;
  owned.name = "kept";
  debugModify(key.c_str(), owned);
  DebugModifyEntry* entry = findDebugModify(key);
  ASSERT_NE(entry, nullptr);
  {
    DebugLock lock;
    // The angle 0.75 and the name robot are fine by themselves, and only the list count at the end
    // is wrong. That angle and name stay as they were shows that nothing is applied in part.
    entry->setValue = "0.75 9 false 0 robot 0";
  }
  entry->setMode = 2;
  // The result is true because the entry was in use, even though its text was refused.
  EXPECT_TRUE(debugModify(key.c_str(), owned));
  EXPECT_EQ(owned.angle, 0.5f);
  EXPECT_EQ(owned.name, "kept");
  EXPECT_EQ(owned.points.size(), 2u);
  // A refused text switches off even a permanent set, so it is not tried and counted again at
  // every access.
  EXPECT_EQ(entry->setMode.load(), 0);
  EXPECT_EQ(entry->rejectionCount.load(), 1);
  EXPECT_EQ(entry->rejection, "set " + key + " refused: a list of 0 elements where the value has 2");

  // A plain value is checked the same way.
  int count = 3;
  // A whole number takes no exponent, and too large a value is refused here, not clamped as it is
  // for text from a configuration file. Blanks around the number do no harm.
  EXPECT_EQ(vt::readDebugText("1e3", count), "\"1e3\" is not a number");
  EXPECT_EQ(vt::readDebugText("99999999999", count), "\"99999999999\" is out of range");
  EXPECT_EQ(vt::readDebugText(" 42 ", count), "");
  EXPECT_EQ(count, 42);
}

TEST(DebugRegistry, SharedByThreads)
{
  // Process threads register, ask and publish while the server's thread switches
  // and reads; every name ends up registered exactly once.
  constexpr int threads = 4;
  // Each thread makes 200 accesses to 50 different names, so every name is asked for 4 times by
  // each of the 4 threads.
  constexpr int names = 200;
  const std::string base = unique("module:Threads");
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while(!stop)
    {
      takeNewDebugKeys();
      forEachDebugModify([&](DebugModifyEntry& e) {
        // Compares the start of the key, so that entries left by other tests are not switched.
        if(e.key.rfind(base, 0) != 0)
          return;
        if(e.isNew == 1)
          e.isNew = 0;
        // Turning the watch on and off in each round lets the workers meet both states.
        e.watchCount = e.watchCount > 0 ? 0 : 1;
        // The copy reads the whole text while workers may be publishing a new one.
        std::string copy = e.value;
      });
      forEachDebugRequest([&](DebugRequest& r) {
        if(r.name.rfind(base, 0) != 0)
          return;
        r.mode = r.mode == 2 ? 0 : 2;
        std::string copy = r.text;
      });
    }
  });
  std::vector<std::thread> workers;
  for(int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for(int i = 0; i < names; ++i)
      {
        const std::string key = base + ":" + std::to_string(i % 50);
        // Each worker has its own value, so the registry entries are the only data the threads
        // share.
        double value = t + i;
        debugModify(key.c_str(), value);
        // The server switches the request on and off at any moment, so null is an ordinary answer
        // here.
        if(DebugRequest* request = getDebugRequest(key.c_str()))
          request->addText("x");
      }
    });
  for(std::thread& worker : workers)
    worker.join();
  // Set only after the workers have ended, so the server loop can keep running during all their
  // accesses.
  stop = true;
  server.join();

  int registered = 0;
  forEachDebugModify([&](DebugModifyEntry& e) {
    if(e.key.rfind(base + ":", 0) == 0)
      ++registered;
  });
  // Threads raced to register the same 50 names; a higher number would mean that a name was
  // entered twice.
  EXPECT_EQ(registered, 50);
}
