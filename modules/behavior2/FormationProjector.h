#pragma once

#include <array>

#include "tools/rl/Math.h"
#include "tools/rl/StateToStateAction.h"
#include "tools/rl/Vector.h"

/**
 * Hashed tile coding of the formation learner's state: 16 tilings per state
 * value, each hashed with MurmurHash3 into 2000001 features (the last one a
 * bias that is always set).
 *
 * The continuous input of the tile coder is pinned to the feature count, so
 * a state value reaches the features only through its integer part (values in
 * (-1, 1) all look alike) and not through its index. Stored weight files
 * depend on exactly this mapping, on the hashing seed and on the feature
 * count; changing any of them makes old weight files meaningless.
 */
class FormationProjector : public Tavrel::Projector<double>
{
public:
  static constexpr int numFeatures = 2000001;
  static constexpr int numTilings = 16;

  FormationProjector(int numStateVars, Tavrel::RandomSource* random);

  const Tavrel::SparseVector<double>* project(const Tavrel::Vector<double>& x, int h1) override;
  const Tavrel::SparseVector<double>* project(const Tavrel::Vector<double>& x) override;
  /** 16 n + 1: the features one projection sets when no two coincide. */
  double vectorNorm() const override;
  int dimension() const override { return numFeatures; }

private:
  const Tavrel::SparseVector<double>* projectWith(const Tavrel::Vector<double>& x, const int* h1, const char* func,
                                                  unsigned line);
  void tileState(int value, const int* h1);

  Tavrel::SVector<double> features{numFeatures};
  int numStateVars;
  Tavrel::MurmurHashing hashing;
};
