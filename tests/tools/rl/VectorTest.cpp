/*
 * Tests dense and sparse vectors: the bookkeeping of active entries, arithmetic between the two
 * kinds, the binary file format and the failed checks. A sparse vector keeps its active indices
 * and values packed in slots, together with the slot of each index, so removal fills the gap with
 * the last slot and the order of indices can change. File tests compare raw bytes at fixed offsets
 * as well as the printed lines. Failures are provoked on purpose, and the vector or the old file
 * must come through unchanged.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RlTestSupport.h"
#include "tools/rl/Vector.h"

using namespace Tavrel;

namespace
{
SVector<double> sparseOf(int dimension, std::initializer_list<std::pair<int, double>> entries)
{
  SVector<double> v(dimension);
  for(const auto& [index, value] : entries)
    v.setEntry(index, value);
  return v;
}

// Copies bytes because values in a file image need not be aligned: a sparse file with two entries
// has a double at offset 28. The caller must make sure that the bytes reach that far.
std::int32_t intAt(const std::string& bytes, std::size_t offset)
{
  std::int32_t value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}

double doubleAt(const std::string& bytes, std::size_t offset)
{
  double value;
  std::memcpy(&value, bytes.data() + offset, sizeof(value));
  return value;
}
} // namespace

TEST(SparseVector, SetAndRemoveKeepPositionsConsistent)
{
  SVector<double> v = sparseOf(20, {{3, 1.0}, {7, 2.0}, {11, 3.0}});
  // Slots before the call are 3, 7, 11.
  v.setEntry(3, 0.0); // removing the first moves the last (11) into its slot
  EXPECT_EQ(v.nbActive(), 2);
  EXPECT_EQ(v.activeIndex(0), 11);
  EXPECT_EQ(v.positionOf(11), 0);
  EXPECT_EQ(v.positionOf(3), -1);
  EXPECT_EQ(v.getEntry(7), 2.0);
  EXPECT_EQ(v.getEntry(11), 3.0);

  v.setEntry(5, 0.0); // removing an inactive index changes nothing
  v.removeEntry(5);
  EXPECT_EQ(v.nbActive(), 2);
  v.setEntry(7, 4.0); // overwrite in place
  EXPECT_EQ(v.nbActive(), 2);
  EXPECT_EQ(v.getEntry(7), 4.0);
  // empty() asks about the dimension, not about active entries: a vector of dimension 5 with
  // nothing set is not empty.
  EXPECT_FALSE(SVector<double>(5).empty());
  EXPECT_TRUE(SVector<double>(0).empty());
}

TEST(SparseVector, ActiveArraysGrowByHalfPlusOne)
{
  SVector<double> v(100);
  EXPECT_EQ(v.activeCapacity(), 10);
  for(int i = 0; i < 10; ++i)
    v.setEntry(i, 1.0);
  EXPECT_EQ(v.activeCapacity(), 10);
  v.setEntry(10, 1.0);
  // The new size comes from the number of entries needed, not from the old capacity: 11 + 11 / 2 +
  // 1 = 17, and for 18 entries 18 + 9 + 1 = 28.
  EXPECT_EQ(v.activeCapacity(), 17);
  for(int i = 11; i < 17; ++i)
    v.setEntry(i, 1.0);
  EXPECT_EQ(v.activeCapacity(), 17);
  v.setEntry(17, 1.0);
  EXPECT_EQ(v.activeCapacity(), 28);
  v.clear();
  EXPECT_EQ(v.activeCapacity(), 28); // never shrinks
  // Index 5 was active before clear(), so its slot must no longer be found, although the arrays
  // keep their size.
  EXPECT_EQ(v.getEntry(5), 0.0);
}

TEST(SparseVector, ArithmeticKeepsOrDropsZerosAsSpecified)
{
  // Cancelling by a sparse addition keeps an active zero.
  SVector<double> a = sparseOf(10, {{1, 2.0}, {4, 1.0}});
  a.addToSelf(1.0, sparseOf(10, {{1, -2.0}, {6, 3.0}}));
  // Index 1 becomes 2 - 2 = 0 but stays active, next to 4 and the new 6.
  EXPECT_EQ(a.nbActive(), 3);
  EXPECT_EQ(a.getEntry(1), 0.0);
  EXPECT_EQ(a.getEntry(6), 3.0);

  // ... a dense addition removes it.
  PVector<double> dense(10);
  dense.setEntry(4, -1.0);
  a.addToSelf(1.0, dense);
  // Index 4 becomes 1 - 1 = 0 and is removed, and so is the zero left at index 1 by the step
  // before; only 6 remains.
  EXPECT_EQ(a.nbActive(), 1);
  EXPECT_EQ(a.getEntry(6), 3.0);

  SVector<double> b = sparseOf(10, {{1, 2.0}, {2, 3.0}, {3, 4.0}});
  PVector<double> mask(10);
  mask.set(1.0);
  mask.setEntry(1, 0.0);
  mask.setEntry(3, 0.0);
  // Removing index 1 moves index 3 into its slot, and index 3 has to go as well. A forward pass
  // that stepped on after a removal would miss it.
  b.ebeMultiplyToSelf(mask);
  EXPECT_EQ(b.nbActive(), 1);
  EXPECT_EQ(b.getEntry(2), 3.0);

  b.multiplyToSelf(0.0);
  // Scaling by zero drops the entries instead of keeping active zeros.
  EXPECT_EQ(b.nbActive(), 0);

  SVector<double> c = sparseOf(4, {{0, 1.0}});
  c.addToSelf(0.5); // every index becomes active, zeros kept
  EXPECT_EQ(c.nbActive(), 4);
  EXPECT_EQ(c.getEntry(0), 1.5);
  EXPECT_EQ(c.getEntry(3), 0.5);
}

TEST(Vector, DotNormsAndMixedOperations)
{
  PVector<double> d(4);
  d.setEntry(0, 1.0);
  d.setEntry(1, -3.0);
  d.setEntry(3, 2.0);
  const SVector<double> s = sparseOf(4, {{1, 2.0}, {3, 0.5}});
  // Only indices 1 and 3 are active in s: -3 * 2 + 2 * 0.5 = -5. The result must be the same from
  // either side.
  EXPECT_EQ(d.dot(s), -5.0);
  EXPECT_EQ(s.dot(d), -5.0);
  // Two sparse vectors meet only at index 3: 0.5 * 4 = 2.
  EXPECT_EQ(s.dot(sparseOf(4, {{3, 4.0}})), 2.0);
  EXPECT_EQ(d.maxNorm(), 3.0);
  EXPECT_EQ(d.l1Norm(), 6.0);
  // The signed sum 1 - 3 + 2 cancels, whereas the norms take absolute values or squares.
  EXPECT_EQ(d.sum(), 0.0);
  EXPECT_DOUBLE_EQ(d.l2Norm(), std::sqrt(14.0));
  // Without elements the maximum norm is 0 rather than a failed check.
  EXPECT_EQ(PVector<double>(0).maxNorm(), 0.0);

  d.subtractToSelf(s);
  EXPECT_EQ(d.getEntry(1), -5.0);
  EXPECT_EQ(d.getEntry(3), 1.5);

  PVector<double> divisor(4);
  divisor.set(2.0);
  divisor.setEntry(1, 0.0);
  d.ebeDivideToSelf(divisor); // a zero divisor leaves the element alone
  EXPECT_EQ(d.getEntry(0), 0.5);
  EXPECT_EQ(d.getEntry(1), -5.0);

  PVector<int> ints(3);
  ints.setEntry(0, -3);
  ints.setEntry(1, 4);
  // 9 + 16 = 25 has the whole root 5, so the integer result loses nothing.
  EXPECT_EQ(ints.l2Norm(), 5);
  EXPECT_EQ(ints.l1Norm(), 7);

  SVector<double> copy(4);
  copy.set(d); // dense into sparse stores no zeros
  // d is now (0.5, -5, 0, 0.75), so three entries are stored.
  EXPECT_EQ(copy.nbActive(), 3);
  const auto clone = s.copy();
  EXPECT_EQ(clone->kind(), sparseKind);
  EXPECT_EQ(clone->getEntry(1), 2.0);
}

TEST(VectorFile, DenseAndSparseLayoutAndRoundTrip)
{
  rltest::ScratchDir dir;
  PVector<double> dense(3);
  dense.setEntry(0, 1.5);
  dense.setEntry(2, -2.0);
  testing::internal::CaptureStdout();
  dense.persist(dir.path("dense"));
  const std::string denseOut = testing::internal::GetCapturedStdout();
  const std::string bytes = rltest::readBytes(dir.path("dense"));
  // Dense layout: type and dimension as 4-byte ints, then 3 doubles at offsets 8, 16 and 24, zeros
  // included: 8 + 24 = 32 bytes.
  ASSERT_EQ(bytes.size(), 32u);
  EXPECT_EQ(intAt(bytes, 0), 0);
  EXPECT_EQ(intAt(bytes, 4), 3);
  EXPECT_EQ(doubleAt(bytes, 8), 1.5);
  EXPECT_EQ(doubleAt(bytes, 24), -2.0);
  EXPECT_EQ(denseOut, "## DenseVector (sum=-0.5, l1Norm=3.5, maxNorm=2) persisted=" + dir.path("dense") + "\n");
  // Saving goes through a file with the suffix .tmp, which must be gone after a successful save.
  EXPECT_FALSE(std::filesystem::exists(dir.path("dense.tmp")));

  SVector<double> sparse = sparseOf(5, {{4, 0.25}, {1, -1.0}});
  testing::internal::CaptureStdout();
  sparse.persist(dir.path("sparse"));
  const std::string sparseOut = testing::internal::GetCapturedStdout();
  const std::string sbytes = rltest::readBytes(dir.path("sparse"));
  // Sparse layout: three ints (type, dimension, active count), then the indices, then the values:
  // 12 + 2 * 4 + 2 * 8 = 36 bytes.
  ASSERT_EQ(sbytes.size(), 36u);
  EXPECT_EQ(intAt(sbytes, 0), 1);
  EXPECT_EQ(intAt(sbytes, 8), 2);
  // Entries are written in slot order, not sorted: index 4 was set first, so it comes first, and
  // the value of index 1 is the second double, at 12 + 8 + 8 = 28.
  EXPECT_EQ(intAt(sbytes, 12), 4);
  EXPECT_EQ(doubleAt(sbytes, 28), -1.0);
  // rfind with start position 0 returns 0 only if the output begins with this text.
  EXPECT_EQ(sparseOut.rfind("vectorType=1 capacity=5 nbActive=2\n", 0), 0u);

  // The dimensions 7 and 2 differ from those in the files, so loading has to resize the vectors.
  PVector<double> denseBack(7);
  SVector<double> sparseBack(2);
  testing::internal::CaptureStdout();
  denseBack.resurrect(dir.path("dense"));
  sparseBack.resurrect(dir.path("sparse"));
  const std::string readOut = testing::internal::GetCapturedStdout();
  EXPECT_EQ(denseBack.dimension(), 3);
  EXPECT_EQ(denseBack.getEntry(2), -2.0);
  EXPECT_EQ(sparseBack.dimension(), 5);
  EXPECT_EQ(sparseBack.getEntry(4), 0.25);
  EXPECT_EQ(sparseBack.getEntry(1), -1.0);
  EXPECT_NE(readOut.find("vectorType=0 rcapacity=3 \n"), std::string::npos);
  EXPECT_NE(readOut.find("vectorType=1 rcapacity=5 rnbActive=2\n"), std::string::npos);
  EXPECT_NE(readOut.find(", maxNorm1) resurrected=" + dir.path("sparse")), std::string::npos);
}

TEST(VectorFile, FailedSaveKeepsTheOldFile)
{
  rltest::ScratchDir dir;
  PVector<double> v(2);
  v.setEntry(0, 1.0);
  testing::internal::CaptureStdout();
  v.persist(dir.path("weights"));
  testing::internal::CaptureStderr();
  // The folder does not exist, so already opening the temporary file fails.
  v.persist(dir.path("missing/weights"));
  // A directory where the temporary file should go makes the write fail.
  std::filesystem::create_directory(dir.path("weights.tmp"));
  // A new value makes the outcome visible: had the failed save touched the file, its first element
  // would not be 1.0 any more.
  v.setEntry(0, 9.0);
  v.persist(dir.path("weights"));
  sparseOf(3, {{1, 1.0}}).persist(dir.path("missing/sparse"));
  const std::string errors = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("vectorType=1"), std::string::npos); // nothing announced for a file never opened
  EXPECT_EQ(out.find("missing"), std::string::npos);     // and no summary line
  EXPECT_NE(errors.find("ERROR! (persist) file=" + dir.path("missing/weights") + "\n"), std::string::npos);
  EXPECT_NE(errors.find("ERROR! (persist) file=" + dir.path("weights") + "\n"), std::string::npos);
  EXPECT_EQ(doubleAt(rltest::readBytes(dir.path("weights")), 8), 1.0);
}

TEST(VectorFile, BadFilesAreReportedAndLeaveTheVectorAsItWas)
{
  rltest::ScratchDir dir;
  testing::internal::CaptureStdout();
  PVector<double>(3).persist(dir.path("dense3"));
  sparseOf(5, {{1, 1.0}}).persist(dir.path("sparse"));
  testing::internal::GetCapturedStdout();
  const std::string full = rltest::readBytes(dir.path("dense3"));
  // The header still promises 3 doubles, 32 bytes in all, but only 20 remain.
  rltest::writeBytes(dir.path("short"), full.substr(0, 20));
  std::string repeated = rltest::readBytes(dir.path("sparse"));
  repeated.replace(4, 4, std::string("\x02\x00\x00\x00", 4)); // capacity 2 while the index is 1: fine
  std::string outside = repeated;
  // Offset 12 holds the first index; 7 is beyond the capacity of 2 written above. The length still
  // fits the header, so loading gets as far as the index test.
  outside.replace(12, 4, std::string("\x07\x00\x00\x00", 4));
  rltest::writeBytes(dir.path("outside"), outside);

  struct Case
  {
    const char* file;
    bool sparse;
    const char* errorPattern;  // on standard error
    const char* outputPattern; // on standard output
  };
  // Unreadable or inconsistent files are reported on standard error, while a sparse file loaded
  // into a dense vector prints the failed check on standard output. Each row also requires the
  // other stream to stay empty.
  const Case cases[] = {
      {"none", false, "^ERROR! \\(resurrect\\) file=.*/none\n$", "^$"},
      {"sparse", false, "^$",
       "^Failed assertion! __func=resurrect __file=\\./tools/rl/Vector  __lineno=[0-9]+ __sexp=vectorType == 0 \n$"},
      {"short", false, "^ERROR! \\(resurrect\\) file=.*/short \\(length does not match its header\\)\n$", "^$"},
      {"outside", true, "^ERROR! \\(resurrect\\) file=.*/outside \\(an index outside the capacity\\)\n$", "^$"},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.file);
    PVector<double> dense(2);
    dense.setEntry(1, 4.0);
    SVector<double> sparse(2);
    sparse.setEntry(0, 3.0);
    // The cast gives both branches of the conditional the common base type, which the compiler
    // would not deduce from two unrelated derived classes.
    Vector<double>& v = c.sparse ? static_cast<Vector<double>&>(sparse) : dense;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The call returns false in each case, the failed type check included; no CheckFailed reaches
    // the test.
    const bool loaded = v.resurrect(dir.path(c.file));
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_THAT(errors, testing::MatchesRegex(c.errorPattern));
    EXPECT_THAT(output, testing::MatchesRegex(c.outputPattern));
    EXPECT_EQ(v.dimension(), 2);
    // Each vector holds a single value, 3 or 4, so the sum shows whether loading wrote anything
    // before it gave up.
    EXPECT_EQ(v.sum(), c.sparse ? 3.0 : 4.0) << "the vector keeps what it held";
  }
}

TEST(Vector, FailedChecksNameOperationFileAndExpressionAndThrow)
{
  PVector<double> a(3), b(4);
  SVector<double> s(3);
  struct Case
  {
    const char* name;
    std::function<void()> operation;
    const char* pattern;
  };
  // Index 3 is the first one past the end of a, and b has one element more than a and s. The
  // patterns leave the line number open, so moving code in the library does not break the test.
  const Case cases[] = {
      {"getEntry", [&] { a.getEntry(3); },
       "^Failed assertion! __func=getEntry __file=\\./tools/rl/Vector  __lineno=[0-9]+ "
       "__sexp=index >= 0 && index < capacity \n$"},
      {"dot", [&] { a.dot(b); },
       "^Failed assertion! __func=dot __file=\\./tools/rl/Vector  __lineno=[0-9]+ "
       "__sexp=this->dimension\\(\\) == that->dimension\\(\\) \n$"},
      {"set", [&] { s.set(b); }, "^Failed assertion! __func=set .*\n$"},
  };
  for(const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(rltest::failedCheckOutput(c.operation), testing::MatchesRegex(c.pattern));
  }
  // The checks come before any change, so both vectors still hold only zeros.
  EXPECT_EQ(a.sum(), 0.0);
  EXPECT_EQ(s.sum(), 0.0);
}
