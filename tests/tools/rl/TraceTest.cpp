/*
 * Tests the eligibility traces: update() scales the old entries by a decay factor, merges the new
 * features by replacing or adding, and drops entries that have become too small. MaxLengthTrace
 * passes updates to an inner trace and then trims that trace's vector to a maximum number of
 * active entries.
 */
#include <gtest/gtest.h>

#include "tools/rl/Trace.h"

using namespace Tavrel;

namespace
{
SVector<double> features(int dimension, std::initializer_list<std::pair<int, double>> entries)
{
  SVector<double> v(dimension);
  for(const auto& [index, value] : entries)
    v.setEntry(index, value);
  return v;
}
} // namespace

TEST(Trace, ReplacingSetsAccumulatingAdds)
{
  RTrace<double> replacing(10, 1e-8);
  ATrace<double> accumulating(10, 1e-8);
  const SVector<double> half = features(10, {{7, 0.5}, {2, 0.25}});
  replacing.update(1.0, half, 1.0);
  accumulating.update(1.0, half, 1.0);
  const SVector<double> phi = features(10, {{7, 1.0}});
  replacing.update(0.2, phi, 1.0);
  accumulating.update(0.2, phi, 1.0);
  // Entry 7 decays from 0.5 to 0.1 first; replacing then overwrites it with 1.0, while
  // accumulating adds to 1.1. Entry 2 is not in phi and only decays, 0.25 * 0.2 = 0.05.
  EXPECT_DOUBLE_EQ(replacing.traceVector()->getEntry(7), 1.0);
  EXPECT_DOUBLE_EQ(accumulating.traceVector()->getEntry(7), 1.1);
  EXPECT_DOUBLE_EQ(replacing.traceVector()->getEntry(2), 0.05);

  replacing.update(0.0, features(10, {{3, 2.0}}), 1.0); // lambda 0 keeps only the new features
  EXPECT_EQ(static_cast<SparseVector<double>*>(replacing.traceVector())->nbActive(), 1);
  EXPECT_EQ(replacing.traceVector()->getEntry(3), 2.0);
}

TEST(Trace, PruningDropsEntriesAtOrBelowThreshold)
{
  RTrace<double> trace(10, 1e-8);
  trace.update(1.0, features(10, {{1, 1e-8}, {2, 1.1e-8}, {3, -1e-9}, {4, 1.0}}), 1.0);
  const auto* v = static_cast<SparseVector<double>*>(trace.traceVector());
  // 1e-8 equals the threshold and goes, as does -1e-9; 1.1e-8 lies just above and stays.
  EXPECT_EQ(v->nbActive(), 2);
  EXPECT_EQ(v->getEntry(2), 1.1e-8);
  EXPECT_EQ(v->getEntry(4), 1.0);
}

TEST(Trace, LengthBoundDropsSmallestSignedValuesEarliestFirst)
{
  RTrace<double> inner(3000, 1e-8);
  MaxLengthTrace<double> bounded(&inner, 2000);
  SVector<double> phi(3000);
  // 2001 entries are one more than the bound, so exactly one has to go.
  for(int i = 0; i < 2001; ++i)
    phi.setEntry(i, 1.0 + i);
  phi.setEntry(500, -0.5); // smallest signed value, though not smallest in magnitude
  bounded.update(1.0, phi, 1.0);
  const auto* v = static_cast<SparseVector<double>*>(bounded.traceVector());
  EXPECT_EQ(v->nbActive(), 2000);
  EXPECT_EQ(v->getEntry(500), 0.0);
  EXPECT_EQ(v->getEntry(0), 1.0);

  RTrace<double> tieInner(10, 1e-8);
  MaxLengthTrace<double> tie(&tieInner, 2);
  tie.update(1.0, features(10, {{5, 2.0}, {6, 1.0}, {8, 1.0}}), 1.0);
  EXPECT_EQ(tie.traceVector()->getEntry(6), 0.0); // the earlier of the equal minima goes
  EXPECT_EQ(tie.traceVector()->getEntry(8), 1.0);

  tie.clear();
  // The wrapper keeps no entries itself, so clearing it must empty the inner trace.
  EXPECT_EQ(static_cast<SparseVector<double>*>(tieInner.traceVector())->nbActive(), 0);
}
