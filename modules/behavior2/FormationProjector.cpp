/*
 * Turns a state vector into a sparse feature vector: each entry is cut to an integer, hashed once
 * per tiling, and the features hit are set to 1 beside a constant bias. Both public overloads go
 * through one routine and differ in whether an extra integer joins the hash key. The result lives
 * in a member that the next projection clears, so a caller must finish with it before projecting
 * again.
 */
#include "modules/behavior2/FormationProjector.h"

#include <cmath>

namespace
{
constexpr const char* programFile = "modules/behavior2/FormationRLProgram";
// Where the checks of the two projections report themselves; kept fixed so
// that failure reports stay comparable between builds.
constexpr unsigned projectWithActionLine = 40;
constexpr unsigned projectLine = 50;
} // namespace

FormationProjector::FormationProjector(int numStateVars, Tavrel::RandomSource* random)
  : numStateVars(numStateVars), hashing(random, numFeatures)
{}

const Tavrel::SparseVector<double>* FormationProjector::project(const Tavrel::Vector<double>& x, int h1)
{
  return projectWith(x, &h1, "project", projectWithActionLine);
}

const Tavrel::SparseVector<double>* FormationProjector::project(const Tavrel::Vector<double>& x)
{
  return projectWith(x, nullptr, "project", projectLine);
}

double FormationProjector::vectorNorm() const
{
  return static_cast<double>(numTilings * numStateVars + 1);
}

const Tavrel::SparseVector<double>* FormationProjector::projectWith(const Tavrel::Vector<double>& x, const int* h1,
                                                                    const char* func, unsigned line)
{
  features.clear();
  if(x.dimension() != numStateVars)
    Tavrel::failedAssertion(func, programFile, line, "x->dimension() == numStateVars");
  for(int i = 0; i < numStateVars; ++i)
    tileState(static_cast<int>(x.getEntry(i)), h1);
  features.setEntry(numFeatures - 1, 1.0); // bias
  return &features;
}

void FormationProjector::tileState(int value, const int* h1)
{
  // The continuous input is the feature count minus one, scaled by the tiling count.
  const int q = static_cast<int>(std::floor(numTilings * static_cast<double>(numFeatures - 1)));
  std::array<int, 4> coordinates{};
  int base = 0;
  for(int j = 0; j < numTilings; ++j)
  {
    // With q = 32000000, a multiple of 16, tiling 0 gets c = q, tiling 1 gets q - 15 and tiling 15
    // gets q - 1, so this coordinate depends on the tiling alone.
    const int c = q >= base ? q - ((q - base) % numTilings) : q + 1 + ((base - q - 1) % numTilings) - numTilings;
    ++base;
    coordinates[0] = c;
    coordinates[1] = j;
    coordinates[2] = value;
    coordinates[3] = h1 ? *h1 : 0;
    features.setEntry(hashing.hash(coordinates.data(), h1 ? 4 : 3), 1.0);
  }
}
