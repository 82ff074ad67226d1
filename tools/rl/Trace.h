#pragma once

#include <memory>

#include "tools/rl/Vector.h"

// Eligibility traces: sparse memories of recently active features, decayed
// every step. Sparse so that a step costs in proportion to the active
// entries, not to the feature dimension.

namespace Tavrel
{
template <class T>
class Trace
{
public:
  virtual ~Trace() = default;
  virtual void update(double lambda, const Vector<T>& phi, double scale) = 0;
  virtual void clear() = 0;
  virtual Vector<T>* traceVector() = 0;
};

/** Accumulating trace: e := lambda e + scale phi; entries at or below the threshold are dropped. */
template <class T>
class ATrace : public Trace<T>
{
public:
  ATrace(int capacity, double threshold)
    : defaultThreshold(threshold), threshold(threshold), vector(std::make_unique<SVector<T>>(capacity))
  {}

  void update(double lambda, const Vector<T>& phi, double scale) override
  {
    updateVector(lambda, phi, scale);
    afterUpdate();
    pruneBelowThreshold();
  }

  void clear() override
  {
    vector->clear();
    threshold = defaultThreshold;
  }

  Vector<T>* traceVector() override { return vector.get(); }

  /** Removal moves the last entry into the freed slot, so the same slot is examined again. */
  virtual void pruneBelowThreshold()
  {
    int p = 0;
    while(p < vector->nbActive())
    {
      if(std::fabs(static_cast<double>(vector->activeValue(p))) <= threshold)
        vector->removeEntry(vector->activeIndex(p));
      else
        ++p;
    }
  }

  virtual void updateVector(double lambda, const Vector<T>& phi, double scale)
  {
    vector->multiplyToSelf(static_cast<T>(lambda));
    vector->addToSelf(static_cast<T>(scale), phi);
  }

  virtual void afterUpdate() {}

protected:
  double defaultThreshold;
  double threshold;
  std::unique_ptr<SVector<T>> vector;
};

/** Replacing trace: the entries of the new features are set to scale times their value, not added. */
template <class T>
class RTrace : public ATrace<T>
{
public:
  using ATrace<T>::ATrace;

  void updateVector(double lambda, const Vector<T>& phi, double scale) override
  {
    this->vector->multiplyToSelf(static_cast<T>(lambda));
    const SparseVector<T>& sparse = *phi.asSparse(); // replacing needs sparse features
    for(int p = 0; p < sparse.nbActive(); ++p)
      this->vector->setEntry(sparse.activeIndex(p), static_cast<T>(scale) * sparse.activeValue(p));
  }
};

/**
 * Bounds the active entries of another trace: after each update the entries
 * of smallest (signed) value go until at most maxLength remain.
 */
template <class T>
class MaxLengthTrace : public Trace<T>
{
public:
  MaxLengthTrace(Trace<T>* trace, int maxLength) : trace(trace), maxLength(maxLength)
  {
    Vector<T>* v = trace->traceVector();
    if(!v || !v->asSparse())
      logging::error("MaxLengthTraces supports only traces SparseVector<T>\n");
  }

  void update(double lambda, const Vector<T>& phi, double scale) override
  {
    trace->update(lambda, phi, scale);
    SparseVector<T>& v = *trace->traceVector()->asSparse();
    while(v.nbActive() > maxLength)
    {
      int smallest = 0;
      for(int p = 1; p < v.nbActive(); ++p)
        if(v.activeValue(p) < v.activeValue(smallest))
          smallest = p;
      v.setEntry(v.activeIndex(smallest), T());
    }
  }

  void clear() override { trace->clear(); }
  Vector<T>* traceVector() override { return trace->traceVector(); }

private:
  Trace<T>* trace; // not owned
  int maxLength;
};
} // namespace Tavrel
