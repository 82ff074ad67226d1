/*
 * Declares small representations and modules at namespace scope through the framework's macros,
 * then checks how they register, read each other and serialize. Most module tests choose
 * participants with a configuration text, call init on a ModuleHarness, run cycles and then
 * inspect the module or representation inside the process. The registered classes are shared by
 * the whole test program, so a configuration decides which of them take part in a given test. The
 * representation tests need no harness: they write fields to a buffer or text and compare the
 * result. Stop state is global and has to be restored by the test that changes it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/Module.h"
#include "framework/StopFlag.h"
#include "framework/Representation.h"
#include "support/ModuleHarness.h"
#include "support/RoundTrip.h"

using testsupport::ModuleHarness;

using testsupport::toText;

namespace
{
REPRESENTATION(MtFirst, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(MtSecond, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(MtThird, (int, value, 0))
END_REPRESENTATION

REPRESENTATION(MtFourth, (int, value, 0))
END_REPRESENTATION

// A representation without fields: its presence is the information.
REPRESENTATION(MtMarker)
END_REPRESENTATION

// The declaration order below is the registration order the sort relies on.
MODULE(MtDeclarer)
  REQUIRES(MtFirst)
  REQUIRES_IF_PROVIDED(MtSecond)
  PROVIDES(MtThird)
  REQUIRES(MtFourth)
END_MODULE

class MtDeclarer : public MtDeclarerBase
{
public:
  void update(MtThird& third) override { third.value = 3; }
};

MAKE_MODULE(MtDeclarer)

MODULE(MtFirstProvider)
  PROVIDES(MtFirst)
  PROVIDES(MtFourth)
END_MODULE

class MtFirstProvider : public MtFirstProviderBase
{
public:
  // Execute comes before the updates in a cycle, so the first update already sees 1. Three cycles
  // give MtFirst the values 1, 2, 3, and the negated count in MtFourth keeps the two apart.
  void execute() override { ++executions; }
  void update(MtFirst& first) override { first.value = executions; }
  void update(MtFourth& fourth) override { fourth.value = -executions; }
  int executions = 0;
};

MAKE_MODULE(MtFirstProvider)

/** Records what it reads, so the test can see the access caches at work. */
MODULE(MtReader)
  REQUIRES(MtFirst)
  REQUIRES_IF_PROVIDED(MtSecond)
END_MODULE

class MtReader : public MtReaderBase
{
public:
  // Three outcomes stay distinguishable: -2 means init has not run, -1 that it ran without a
  // value, and anything else is the value read.
  void init() override { initFirst = getMtFirst() ? getMtFirst()->value : -1; }
  void execute() override
  {
    // Dereferenced without a null check because MtFirst is a hard requirement. MtSecond is only
    // required if provided, so the next line has to allow for null.
    seenFirst.push_back(getMtFirst()->value);
    secondWasNull = getMtSecond() == nullptr;
  }
  int initFirst = -2;
  std::vector<int> seenFirst;
  bool secondWasNull = false;
};

MAKE_MODULE(MtReader)

MODULE(MtSecondProvider)
  PROVIDES(MtSecond)
END_MODULE

class MtSecondProvider : public MtSecondProviderBase
{
public:
  void update(MtSecond& second) override { second.value = 22; }
};

MAKE_MODULE(MtSecondProvider)

MODULE(MtOtherFirstProvider)
  PROVIDES(MtFirst)
END_MODULE

class MtOtherFirstProvider : public MtOtherFirstProviderBase
{
public:
  // Far from the small counts of MtFirstProvider, so a test can tell which of the two providers
  // filled an instance.
  void update(MtFirst& first) override { first.value = 100; }
};

MAKE_MODULE(MtOtherFirstProvider)

/** Breaks the rule: reads a representation in its constructor. */
MODULE(MtEagerReader)
  REQUIRES(MtFirst)
END_MODULE

class MtEagerReader : public MtEagerReaderBase
{
public:
  // The result is discarded because the access alone is what has to be detected.
  MtEagerReader() { (void)getMtFirst(); }
};

MAKE_MODULE(MtEagerReader)

STREAMABLE_DATA(MtPoseData,
  (double, x, 1.5),
  (std::string, label, "pose"))
END_STREAMABLE_DATA

struct MtRawData
{
  // The defaults double as expected values: a copy whose fields were overwritten must come back to
  // 7 and 2.5 after reading the block.
  int a = 7;
  float b = 2.5f;
  char c[3] = {'x', 'y', 'z'};
};

REPRESENTATION(MtMembers,
  (int, count, 4),
  (std::string, text, "hello world"),
  (std::vector<float>, values))
END_REPRESENTATION

REPRESENTATION_OF(MtPose, MtPoseData)
END_REPRESENTATION

REPRESENTATION_OF(MtRaw, MtRawData)
END_REPRESENTATION

REPRESENTATION_WITH_BASE(MtExtendedPose, MtPoseData,
  (bool, valid, true))
  bool isValid() const { return valid; }
END_REPRESENTATION

} // namespace

TEST(ModuleDeclarations, RegisterInDeclarationOrder)
{
  // A module that provides two representations gets one line for each. MtDeclarer stands alone on
  // its line, so its own MtThird is not requested here.
  ModuleHarness harness("[p]\nMtDeclarer\nMtFirstProvider MtFirst\nMtFirstProvider MtFourth\n");
  ASSERT_TRUE(harness.init());
  const ModuleRegistryEntry* entry = Controller::findModuleEntry("MtDeclarer");
  ASSERT_NE(entry, nullptr);
  // Indices count representations in the order MtDeclarer names them, whatever the kind of
  // declaration: MtFirst 0, MtSecond 1, MtThird 2, MtFourth 3. Two REQUIRES with other
  // declarations between them therefore give 0 and 3.
  EXPECT_EQ(entry->required, (std::vector<int>{0, 3}));
  EXPECT_EQ(entry->requiredIfProvided, (std::vector<int>{1}));
  ASSERT_EQ(entry->provided.size(), 1u);
  EXPECT_EQ(entry->provided[0].index, 2);
  const Process* process = harness.process();
  std::vector<std::string> names;
  for(const auto* loader : process->getRepresentations())
    names.push_back(loader->getName());
  // MtFirstProvider declares MtFirst and MtFourth as well, yet each name appears once: a repeated
  // declaration reuses the existing entry.
  EXPECT_EQ(names, (std::vector<std::string>{"MtFirst", "MtSecond", "MtThird", "MtFourth"}));
}

TEST(ModuleDeclarations, GeneratedNames)
{
  EXPECT_STREQ(MtDeclarerBase::getNameStatic(), "MtDeclarer");
  EXPECT_STREQ(MtFirstBase::getNameStatic(), "MtFirst");
  MtFirst first;
  EXPECT_STREQ(first.getName(), "MtFirst");
  // The size is that of the object in memory, not of its serialized form. The marker below shows
  // the difference: it has a name but writes 0 bytes.
  EXPECT_EQ(first.getSize(), static_cast<int>(sizeof(MtFirst)));
  MtMarker marker;
  char buffer[8];
  EXPECT_EQ(marker.writeToBuffer(buffer), 0);
  EXPECT_STREQ(marker.getName(), "MtMarker");
}

TEST(ModuleAccess, ReadsProvidedValuesAndNullWithoutProvider)
{
  ModuleHarness harness("[p]\nMtReader\nMtFirstProvider MtFirst\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(3);
  const MtReader* reader = harness.module<MtReader>();
  ASSERT_NE(reader, nullptr);
  // init runs in the first cycle, after the provider's first update.
  EXPECT_EQ(reader->initFirst, 1);
  EXPECT_EQ(reader->seenFirst, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(reader->secondWasNull);
  EXPECT_EQ(harness.get<MtSecond>(), nullptr);
  EXPECT_EQ(harness.get<MtFirst>()->updateCounter.load(), 3);
}

TEST(ModuleAccess, RequiresIfProvidedWaitsForAnExistingProvider)
{
  // The reader is listed first on purpose. It still has to run last, while the two providers,
  // which do not depend on each other, keep their configured order.
  ModuleHarness harness("[p]\nMtReader\nMtSecondProvider MtSecond\nMtFirstProvider MtFirst\n");
  ASSERT_TRUE(harness.init());
  harness.runCycles(1);
  EXPECT_FALSE(harness.module<MtReader>()->secondWasNull);
  EXPECT_EQ(harness.steps(), (std::vector<std::string>{"MtSecondProvider:execute", "MtSecondProvider:updateMtSecond",
                                                        "MtFirstProvider:execute", "MtFirstProvider:updateMtFirst",
                                                        "MtReader:execute"}));
}

TEST(ModuleAccess, OneInstancePerProcessOwnedByTheFirstDeclarer)
{
  ModuleHarness harness("[p]\nMtReader\nMtFirstProvider MtFirst\n[q]\nMtOtherFirstProvider MtFirst\n");
  ASSERT_TRUE(harness.init());
  // MtReader declared MtFirst first in p, so its registrar owns p's instance.
  const Process* p = harness.process("p");
  ASSERT_EQ(p->findRepresentation("MtFirst"), 0);
  const ModuleRegistryEntry* provider = Controller::findModuleEntry("MtFirstProvider");
  EXPECT_EQ(provider->provided[0].index, 0);
  EXPECT_NE(harness.get<MtFirst>("p"), nullptr);
  EXPECT_NE(harness.get<MtFirst>("q"), nullptr);
  // The same representation in two processes means two objects. The values below confirm it: 1
  // from p's provider and 100 from q's, with neither overwriting the other.
  EXPECT_NE(harness.get<MtFirst>("p"), harness.get<MtFirst>("q"));
  harness.runCycles(1, "p");
  harness.runCycles(1, "q");
  EXPECT_EQ(harness.get<MtFirst>("p")->value, 1);
  EXPECT_EQ(harness.get<MtFirst>("q")->value, 100);
}

TEST(ModuleAccess, UnfilledTransferredCopyIsNotCached)
{
  ModuleHarness harness("[p]\nMtFirstProvider MtFirst\n");
  ASSERT_TRUE(harness.init());
  MtFirst* first = harness.get<MtFirst>();
  // Marked as transferred with an update counter still at 0, the representation exists but holds
  // no data yet, so the cache must answer null and look again next time.
  first->transferred = true;
  vt::AccessCache<MtFirst> cache;
  EXPECT_EQ(cache.get("MtFirst", "MtFirstProvider"), nullptr);
  first->updateCounter = 1;
  EXPECT_EQ(cache.get("MtFirst", "MtFirstProvider"), first);
  // A fresh lookup would answer null again with the counter at 0. Getting the pointer shows that
  // the successful lookup before was kept.
  first->updateCounter = 0;
  EXPECT_EQ(cache.get("MtFirst", "MtFirstProvider"), first);
}

TEST(ModuleAccess, ConstructorReadingARepresentationStopsTheRunWithStatusOne)
{
  ModuleHarness harness("[p]\nMtFirstProvider MtFirst\nMtEagerReader\n");
  // Starts as true so that only a false result from init can satisfy the expectation below.
  bool initialised = true;
  const std::string printed = ModuleHarness::captureOutput([&] { initialised = harness.init(); });
  EXPECT_FALSE(initialised);
  EXPECT_NE(printed.find("Constructor of MtEagerReader accesses uninitialized representation MtFirst! Use init method.\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(exitStatus.load(), 1);
  EXPECT_TRUE(stopRequested.load());
  // Both variables outlive the harness. Left set, they would make later tests in the same program
  // look stopped or failed.
  exitStatus = 0;
  stopRequested = false;
}

TEST(ModuleRepresentations, MemberWiseRoundTrip)
{
  MtMembers original;
  original.count = 9;
  original.text = "a b";
  original.values = {1.f, 2.f};
  char buffer[256];
  const int written = original.writeToBuffer(buffer);
  // int + (length + 3 characters) + (count + 2 floats)
  EXPECT_EQ(written, 4 + 4 + 3 + 4 + 8);
  MtMembers copy;
  // Reading must consume exactly the 23 bytes written; otherwise whatever follows in a larger
  // buffer would be read from the wrong place.
  EXPECT_EQ(copy.readFromBuffer(buffer), written);
  EXPECT_EQ(copy.count, 9);
  EXPECT_EQ(copy.text, "a b");
  EXPECT_EQ(copy.values, (std::vector<float>{1.f, 2.f}));
  // The text is quoted because it contains a space, unlike the label \"pose\" in the next test,
  // and the vector is preceded by its element count.
  EXPECT_EQ(toText(original), "[count] 9 [text] \"a b\" [values] 2 1.000000 2.000000 ");
}

TEST(ModuleRepresentations, DataStructsMemberWiseOrRaw)
{
  MtPose pose;
  EXPECT_EQ(toText(pose), "[x] 1.500000 [label] pose ");

  // A trivially copyable struct without field macros travels as one block.
  MtRaw raw;
  char buffer[64];
  EXPECT_EQ(raw.writeToBuffer(buffer), static_cast<int>(sizeof(MtRawData)));
  MtRaw copy;
  // The defaults equal the values in the buffer, so they are changed first; otherwise a read that
  // did nothing would go unnoticed.
  copy.a = 0;
  copy.b = 0.f;
  EXPECT_EQ(copy.readFromBuffer(buffer), static_cast<int>(sizeof(MtRawData)));
  EXPECT_EQ(copy.a, 7);
  EXPECT_EQ(copy.b, 2.5f);
  EXPECT_EQ(std::memcmp(copy.c, "xyz", 3), 0);

  MtExtendedPose extended;
  // Fields of the base data come first, followed by those the representation adds itself.
  EXPECT_EQ(toText(extended), "[x] 1.500000 [label] pose [valid] true ");
  EXPECT_TRUE(extended.isValid());
}

TEST(ModuleRepresentations, CopiesCarryFieldsNotBookkeeping)
{
  MtMembers source;
  source.count = 5;
  source.updateCounter = 12;
  source.transferred = true;
  MtMembers copy(source);
  EXPECT_EQ(copy.count, 5);
  EXPECT_EQ(copy.updateCounter.load(), 0);
  EXPECT_FALSE(copy.transferred);
  MtMembers target;
  // A nonzero count of its own separates the two kinds of copying: construction starts at 0, while
  // assignment keeps the target's 3 and does not take the source's 12.
  target.updateCounter = 3;
  target = source;
  EXPECT_EQ(target.count, 5);
  EXPECT_EQ(target.updateCounter.load(), 3);
  static_assert(std::is_copy_assignable_v<MtMembers>);
}
