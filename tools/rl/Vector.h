/*
 * Stores numbers either as a full array or as a short list of active entries, behind one abstract
 * interface with arithmetic, norms and file storage. DenseVector and SparseVector hold the data
 * and stay abstract; PVector and SVector supply the operations that combine two vectors, plus
 * copy() and newVector(). A combining operation walks just the active entries where the operand's
 * storage allows it and otherwise reads through getEntry(). Persisting writes through a
 * VectorFileWriter and ends with commit(); resurrecting checks type, capacity and length through a
 * VectorFileReader before it changes the vector.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/rl/Math.h"
#include "tools/rl/VectorFile.h"

// Dense and sparse vectors of the Tavrel library: states, feature vectors,
// weights, traces and probability tables. Code that combines two vectors asks
// the other's kind() to take the dense or the sparse path.

namespace Tavrel
{
constexpr const char* vectorFile = "./tools/rl/Vector";
// These tags exist in memory only. The vector files mark their type with other numbers, 0 for
// dense and 1 for sparse, so kind() must not be written to a file as it is.
constexpr int denseKind = 1;
constexpr int sparseKind = 2;

// Declared ahead because asSparse() in the base class already names the type.
template <class T>
class SparseVector;

template <class T>
class Vector
{
public:
  // Virtual because copy() and newVector() hand out derived vectors as std::unique_ptr<Vector<T>>,
  // which deletes through this base.
  virtual ~Vector() = default;

  virtual int dimension() const = 0;
  /** True for dimension 0 (not for a sparse vector without active entries). */
  virtual bool empty() const = 0;
  virtual T maxNorm() const = 0;
  virtual T l1Norm() const = 0;
  virtual T l2Norm() const = 0;
  virtual T sum() const = 0;
  /** The elements (dense) or the active values in position order (sparse). */
  virtual T* getValues() = 0;
  virtual const T* getValues() const = 0;
  virtual T getEntry(int index) const = 0;
  virtual T dot(const Vector<T>& that) const = 0;
  virtual Vector<T>& clear() = 0;
  virtual void setEntry(int index, T value) = 0;
  // Sets the entry to zero; the dimension stays the same. Sparse storage also gives up the slot.
  virtual void removeEntry(int index) = 0;
  virtual Vector<T>& addToSelf(T value) = 0;
  virtual Vector<T>& addToSelf(T factor, const Vector<T>& that) = 0;
  virtual Vector<T>& addToSelf(const Vector<T>& that) = 0;
  virtual Vector<T>& subtractToSelf(const Vector<T>& that) = 0;
  virtual Vector<T>& multiplyToSelf(T factor) = 0;
  virtual Vector<T>& ebeMultiplyToSelf(const Vector<T>& that) = 0;
  // The classes treat a zero divisor differently: PVector leaves the element as it was, SVector
  // divides by it.
  virtual Vector<T>& ebeDivideToSelf(const Vector<T>& that) = 0;
  virtual Vector<T>& set(const Vector<T>& that) = 0;
  virtual Vector<T>& set(const Vector<T>& that, int offset) = 0;
  virtual Vector<T>& set(T value) = 0;
  virtual std::unique_ptr<Vector<T>> copy() const = 0;
  // A zero vector of the given dimension with the same storage as this one, whatever this one
  // holds.
  virtual std::unique_ptr<Vector<T>> newVector(int dimension) const = 0;
  /** Writes the vector file; an unwritable file is reported and skipped, the old file stays. */
  virtual void persist(const std::string& fileName) const = 0;
  /**
   * Reads the vector file. A missing or malformed file is reported and
   * false returned; the vector then keeps what it held.
   */
  virtual bool resurrect(const std::string& fileName) = 0;

  int kind() const { return kindValue; }
  /** This vector as sparse storage, or null for a dense one. */
  virtual const SparseVector<T>* asSparse() const { return nullptr; }
  virtual SparseVector<T>* asSparse() { return nullptr; }

protected:
  explicit Vector(int kind) : kindValue(kind) {}

private:
  // Fixed by the constructor of DenseVector or SparseVector, and must agree with asSparse(), since
  // some operations branch on one and some on the other.
  int kindValue;
};

namespace detail
{
/** |value|, taken in double precision (an int vector truncates it back). */
template <class T>
T absolute(T value)
{
  return static_cast<T>(std::fabs(static_cast<double>(value)));
}

template <class T>
void printSummary(const char* kindName, const Vector<T>& v, const char* action, const std::string& fileName,
                  const char* maxNormLabel)
{
  // Each of the three figures walks the vector once. They are cast to double for the call because
  // %g reads a double, whatever T is.
  const T maxNorm = v.maxNorm();
  const T l1Norm = v.l1Norm();
  const T sum = v.sum();
  logging::info("## %s (sum=%g, l1Norm=%g, %s%g) %s=%s\n", kindName, static_cast<double>(sum),
                static_cast<double>(l1Norm), maxNormLabel, static_cast<double>(maxNorm), action, fileName.c_str());
}
} // namespace detail

template <class T>
class SparseVector;

/** Dense storage: `capacity` elements, zero after construction. */
template <class T>
class DenseVector : public Vector<T>
{
public:
  using Vector<T>::addToSelf;
  using Vector<T>::set;

  // The capacity must not be negative: the cast to std::size_t would turn it into a huge length.
  explicit DenseVector(int capacity) : Vector<T>(denseKind), capacity(capacity), data(static_cast<std::size_t>(capacity), T()) {}

  int dimension() const override { return capacity; }
  bool empty() const override { return capacity == 0; }

  T maxNorm() const override
  {
    // Starting from zero makes the norm of an empty vector 0. A NaN element is passed over,
    // because std::max keeps its first argument when the comparison is false; l1Norm() and sum()
    // do carry a NaN into their result.
    T result = T();
    for(const T& value : data)
      result = std::max(result, detail::absolute(value));
    return result;
  }

  T l1Norm() const override
  {
    T result = T();
    for(const T& value : data)
      result += detail::absolute(value);
    return result;
  }

  // The squares are summed in T by the derived dot(), and the root is cast back to T. For an int
  // vector {1, 1} the dot is 2, the root 1.41 and the result 1.
  T l2Norm() const override { return static_cast<T>(std::sqrt(static_cast<double>(this->dot(*this)))); }

  T sum() const override
  {
    T result = T();
    for(const T& value : data)
      result += value;
    return result;
  }

  T* getValues() override { return data.data(); }
  const T* getValues() const override { return data.data(); }

  T getEntry(int index) const override
  {
    TAVREL_CHECK(index >= 0 && index < capacity, "getEntry", vectorFile, "index >= 0 && index < capacity");
    return data[static_cast<std::size_t>(index)];
  }

  T& operator[](int index)
  {
    TAVREL_CHECK(index >= 0 && index < capacity, "operator[]", vectorFile, "index >= 0 && index < capacity");
    return data[static_cast<std::size_t>(index)];
  }

  const T& operator[](int index) const
  {
    TAVREL_CHECK(index >= 0 && index < capacity, "operator[]", vectorFile, "index >= 0 && index < capacity");
    return data[static_cast<std::size_t>(index)];
  }

  Vector<T>& clear() override
  {
    std::fill(data.begin(), data.end(), T());
    return *this;
  }

  // Both go through operator[], so the index passes its range check.
  void setEntry(int index, T value) override { (*this)[index] = value; }
  void removeEntry(int index) override { (*this)[index] = T(); }

  Vector<T>& addToSelf(T value) override
  {
    for(T& element : data)
      element += value;
    return *this;
  }

  Vector<T>& addToSelf(const Vector<T>& that) override { return this->addToSelf(T(1), that); }

  Vector<T>& multiplyToSelf(T factor) override
  {
    for(T& element : data)
      element *= factor;
    return *this;
  }

  Vector<T>& set(T value) override
  {
    std::fill(data.begin(), data.end(), value);
    return *this;
  }

  void persist(const std::string& fileName) const override
  {
    VectorFileWriter writer(fileName);
    // Layout: type 0, the capacity, then the elements as they lie in memory. Three floats of 4
    // bytes give 8 + 12 = 20 bytes. The element type is not recorded, so the file must be read
    // back with a T of the same size and format.
    writer.writeInt(0);
    writer.writeInt(capacity);
    writer.writeBlock(data.data(), data.size() * sizeof(T));
    if(!writer.commit())
      return;
    detail::printSummary("DenseVector", *this, "persisted", fileName, "maxNorm=");
  }

  bool resurrect(const std::string& fileName) override
  {
    VectorFileReader reader(fileName);
    const std::int32_t vectorType = reader.readInt();
    // Must come before the type test: a failed readInt() returns 0, which is also the number of
    // the dense type.
    if(!reader.ok())
      return false;
    if(vectorType != 0)
    {
      reportFailedCheck("resurrect", vectorFile, static_cast<unsigned>(__LINE__), "vectorType == 0");
      return false;
    }
    const std::int32_t readCapacity = reader.readInt();
    // Rejects a negative capacity as well as a wrong length, so the sizes used below are sound. Up
    // to here nothing in this vector has changed.
    reader.requireLength(readCapacity, 8 + static_cast<long long>(readCapacity) * static_cast<long long>(sizeof(T)));
    if(!reader.ok())
      return false;
    logging::info("vectorType=%i rcapacity=%i \n", vectorType, readCapacity);
    // The length is checked, so the read cannot stop half-way; a vector of the
    // same size is read in place (no 16 MB allocation in a playing cycle).
    if(readCapacity != capacity)
    {
      // The new storage is allocated before the old one is released, and capacity follows after
      // the swap, so a failed allocation leaves both members as they were. Pointers obtained from
      // getValues() are invalid after this branch, and the dimension may differ from what the
      // caller constructed.
      std::vector<T>(static_cast<std::size_t>(readCapacity), T()).swap(data);
      capacity = readCapacity;
    }
    reader.readBlock(data.data(), data.size() * sizeof(T));
    detail::printSummary("DenseVector", *this, "resurrected", fileName, "maxNorm=");
    return reader.ok();
  }

protected:
  // Equals data.size() at all times; the loops of PVector index data up to capacity without a
  // check.
  int capacity;
  std::vector<T> data;
};

/** The concrete dense vector. */
template <class T>
class PVector : public DenseVector<T>
{
public:
  using DenseVector<T>::DenseVector;
  using DenseVector<T>::addToSelf;
  using DenseVector<T>::set;

  T dot(const Vector<T>& that) const override
  {
    checkSameDimension(that, "dot");
    T result = T();
    // With a sparse operand the cost follows its active entries, since inactive ones would add
    // nothing. The dense path makes one virtual getEntry() call per element.
    if(const SparseVector<T>* other = that.asSparse())
    {
      const SparseVector<T>& sparse = *other;
      for(int p = 0; p < sparse.nbActive(); ++p)
        result += (*this)[sparse.activeIndex(p)] * sparse.activeValue(p);
    }
    else
      for(int i = 0; i < this->capacity; ++i)
        result += that.getEntry(i) * this->data[static_cast<std::size_t>(i)];
    return result;
  }

  Vector<T>& addToSelf(T factor, const Vector<T>& that) override
  {
    checkSameDimension(that, "addToSelf");
    // Elements at inactive indices of the operand would gain 0, so they are not visited.
    if(const SparseVector<T>* other = that.asSparse())
    {
      const SparseVector<T>& sparse = *other;
      for(int p = 0; p < sparse.nbActive(); ++p)
        (*this)[sparse.activeIndex(p)] += factor * sparse.activeValue(p);
    }
    else
      for(int i = 0; i < this->capacity; ++i)
        this->data[static_cast<std::size_t>(i)] = that.getEntry(i) * factor + this->data[static_cast<std::size_t>(i)];
    return *this;
  }

  Vector<T>& subtractToSelf(const Vector<T>& that) override
  {
    checkSameDimension(that, "subtractToSelf");
    if(const SparseVector<T>* other = that.asSparse())
    {
      const SparseVector<T>& sparse = *other;
      for(int p = 0; p < sparse.nbActive(); ++p)
        (*this)[sparse.activeIndex(p)] -= sparse.activeValue(p);
    }
    else
      for(int i = 0; i < this->capacity; ++i)
        this->data[static_cast<std::size_t>(i)] = this->data[static_cast<std::size_t>(i)] - that.getEntry(i);
    return *this;
  }

  Vector<T>& ebeMultiplyToSelf(const Vector<T>& that) override
  {
    checkSameDimension(that, "ebeMultiplyToSelf");
    // Needs no sparse path: every element must be visited anyway, because an inactive entry of the
    // operand reads as 0 and has to zero the element here.
    for(int i = 0; i < this->capacity; ++i)
      this->data[static_cast<std::size_t>(i)] *= that.getEntry(i);
    return *this;
  }

  Vector<T>& ebeDivideToSelf(const Vector<T>& that) override
  {
    checkSameDimension(that, "ebeDivideToSelf");
    for(int i = 0; i < this->capacity; ++i)
    {
      const T divisor = that.getEntry(i);
      // An element whose divisor is 0 keeps its value: {6, 8} divided by {2, 0} gives {3, 8}. With
      // a sparse divisor, elements at its inactive indices therefore stay unchanged.
      if(divisor != T())
        this->data[static_cast<std::size_t>(i)] /= divisor;
    }
    return *this;
  }

  Vector<T>& set(const Vector<T>& that) override
  {
    // With equal dimensions and offset 0 both branches of the other overload write every element,
    // inactive ones as 0, so no clear() is needed first.
    checkSameDimension(that, "set");
    return set(that, 0);
  }

  Vector<T>& set(const Vector<T>& that, int offset) override
  {
    if(that.kind() == denseKind)
    {
      const T* source = that.getValues();
      for(int i = offset, j = 0; i < this->capacity && i < that.dimension(); ++i, ++j)
        this->data[static_cast<std::size_t>(j)] = source[i];
    }
    else
      for(int i = 0; i < that.dimension(); ++i)
        (*this)[i] = that.getEntry(i);
    return *this;
  }

  std::unique_ptr<Vector<T>> copy() const override { return std::make_unique<PVector<T>>(*this); }
  std::unique_ptr<Vector<T>> newVector(int dimension) const override { return std::make_unique<PVector<T>>(dimension); }

private:
  void checkSameDimension(const Vector<T>& that, const char* func) const
  {
    // func carries the name of the calling method, so that the check is reported under that method
    // and not under this helper.
    TAVREL_CHECK(this->dimension() == that.dimension(), func, vectorFile, "this->dimension() == that->dimension()");
  }
};

/**
 * Sparse storage. `positions` maps every index of the dimension to its slot
 * in the active arrays (-1 when inactive): 4 bytes per dimension entry, paid
 * so that getEntry, setEntry and removeEntry take constant time and every walk
 * touches only the active entries, which matters for feature vectors of two
 * million entries with a few hundred active.
 */
template <class T>
class SparseVector : public Vector<T>
{
public:
  using Vector<T>::addToSelf;
  using Vector<T>::set;

  // All positions start at -1, meaning inactive. The active arrays begin with a few slots and grow
  // on demand, independent of the dimension.
  explicit SparseVector(int capacity)
    : Vector<T>(sparseKind), capacity(capacity), positions(static_cast<std::size_t>(std::max(capacity, 0)), -1),
      activeIndices(initialActiveCapacity, 0), values(initialActiveCapacity, T())
  {}

  int dimension() const override { return capacity; }
  bool empty() const override { return capacity == 0; }
  const SparseVector<T>* asSparse() const override { return this; }
  SparseVector<T>* asSparse() override { return this; }
  int nbActive() const { return active; }
  // Allocated slots, not entries in use; nbActive() gives those.
  int activeCapacity() const { return static_cast<int>(activeIndices.size()); }
  // Valid for positions from 0 to nbActive() - 1. Slots beyond that may still hold leftovers of
  // removed entries. A position is good only until the next removal, which can move another entry
  // into it.
  int activeIndex(int position) const { return activeIndices[static_cast<std::size_t>(position)]; }
  T activeValue(int position) const { return values[static_cast<std::size_t>(position)]; }
  /** Position of the index in the active arrays, -1 when inactive. */
  int positionOf(int index) const { return positions[static_cast<std::size_t>(index)]; }

  T maxNorm() const override
  {
    T result = T();
    for(int p = 0; p < active; ++p)
      result = std::max(result, detail::absolute(activeValue(p)));
    return result;
  }

  T l1Norm() const override
  {
    T result = T();
    for(int p = 0; p < active; ++p)
      result += detail::absolute(activeValue(p));
    return result;
  }

  T l2Norm() const override { return static_cast<T>(std::sqrt(static_cast<double>(this->dot(*this)))); }

  T sum() const override
  {
    T result = T();
    for(int p = 0; p < active; ++p)
      result += activeValue(p);
    return result;
  }

  // The array is not indexed by vector index; activeIndex(p) tells which index element p belongs
  // to. An insertion that grows the arrays invalidates the pointer.
  T* getValues() override { return values.data(); }
  const T* getValues() const override { return values.data(); }

  /** No range check: callers pass indices of the dimension. */
  T getEntry(int index) const override
  {
    const int p = positionOf(index);
    return p < 0 ? T() : activeValue(p);
  }

  Vector<T>& clear() override
  {
    // Resets only the positions in use, so the cost follows the active entries and not the
    // dimension. The loop needs the old count, hence active is zeroed afterwards. The arrays keep
    // their size for reuse.
    for(int p = 0; p < active; ++p)
      positions[static_cast<std::size_t>(activeIndex(p))] = -1;
    active = 0;
    return *this;
  }

  void setEntry(int index, T value) override
  {
    // Writing 0 frees the slot instead of storing it, which keeps the active list short. Code that
    // must keep a zero entry calls store().
    if(value == T())
    {
      removeEntry(index);
      return;
    }
    const int p = positionOf(index);
    if(p >= 0)
      values[static_cast<std::size_t>(p)] = value;
    else
      append(index, value);
  }

  /** Moves the last active entry into the freed slot, so active order is not kept. */
  void removeEntry(int index) override
  {
    const int p = positionOf(index);
    if(p < 0)
      return;
    // Example: indices 4, 7, 9 sit in slots 0, 1, 2. Removing 4 puts 9 into slot 0, sets
    // positions[9] to 0 and positions[4] to -1, and leaves two active entries.
    const int last = active - 1;
    const int lastIndex = activeIndex(last);
    activeIndices[static_cast<std::size_t>(p)] = lastIndex;
    values[static_cast<std::size_t>(p)] = values[static_cast<std::size_t>(last)];
    positions[static_cast<std::size_t>(lastIndex)] = p;
    // Has to follow the line above. When the removed entry is itself the last one, lastIndex
    // equals index, and the reverse order would leave it marked as active.
    positions[static_cast<std::size_t>(index)] = -1;
    active = last;
  }

  /** Makes every index active, zeros included. */
  Vector<T>& addToSelf(T value) override
  {
    // Visits the whole dimension and can fill the active arrays completely, so it gives up the
    // saving of sparse storage.
    for(int i = 0; i < capacity; ++i)
      store(i, getEntry(i) + value);
    return *this;
  }

  Vector<T>& addToSelf(const Vector<T>& that) override { return this->addToSelf(T(1), that); }

  Vector<T>& multiplyToSelf(T factor) override
  {
    // Scaling by 0 would leave a list of active zeros that later walks still visit; clearing drops
    // them.
    if(factor == T())
      return clear();
    for(int p = 0; p < active; ++p)
      values[static_cast<std::size_t>(p)] *= factor;
    return *this;
  }

  Vector<T>& set(T value) override
  {
    // Even a value of 0 makes every index active here, because store() keeps zeros; clear() is the
    // way to empty the vector.
    for(int i = 0; i < capacity; ++i)
      store(i, value);
    return *this;
  }

  void persist(const std::string& fileName) const override
  {
    VectorFileWriter writer(fileName);
    // Leaves before the log line and the summary; commit() is called for its error report.
    if(!writer.isOpen())
    {
      writer.commit();
      return;
    }
    logging::info("vectorType=%i capacity=%i nbActive=%i\n", 1, capacity, active);
    // Layout: type 1, capacity and active count, then all indices, then all values. Values are
    // written as double whatever T is, so the file does not depend on T. Three active entries take
    // 12 + 3 * (4 + 8) = 48 bytes.
    writer.writeInt(1);
    writer.writeInt(capacity);
    writer.writeInt(active);
    writer.writeBlock(activeIndices.data(), static_cast<std::size_t>(active) * sizeof(std::int32_t));
    for(int p = 0; p < active; ++p)
    {
      const double value = static_cast<double>(activeValue(p));
      writer.writeBlock(&value, sizeof(value));
    }
    if(!writer.commit())
      return;
    detail::printSummary("SparseVector", *this, "persisted", fileName, "maxNorm=");
  }

  bool resurrect(const std::string& fileName) override
  {
    VectorFileReader reader(fileName);
    const std::int32_t vectorType = reader.readInt();
    if(!reader.ok())
      return false;
    if(vectorType != 1)
    {
      reportFailedCheck("resurrect", vectorFile, static_cast<unsigned>(__LINE__), "vectorType == 1");
      return false;
    }
    const std::int32_t readCapacity = reader.readInt();
    const std::int32_t readActive = reader.readInt();
    // Rejected before the arrays below are sized by this count.
    if(readActive < 0 || readActive > readCapacity)
      reader.reject("more active entries than the capacity");
    // The header takes 12 bytes and each active entry another 12, a 4-byte index and an 8-byte
    // double.
    reader.requireLength(readCapacity, 12 + static_cast<long long>(readActive) * 12);
    if(!reader.ok())
      return false;
    // Everything is read into local buffers and checked there, so an early return leaves this
    // vector untouched.
    std::vector<std::int32_t> indices(static_cast<std::size_t>(readActive));
    reader.readBlock(indices.data(), indices.size() * sizeof(std::int32_t));
    std::vector<double> readValues(static_cast<std::size_t>(readActive));
    reader.readBlock(readValues.data(), readValues.size() * sizeof(double));
    // Serves first as a set of indices already seen: 0 marks one that has occurred. A repeated
    // index must be refused because it would occupy two slots while positions can point to only
    // one.
    std::vector<int> newPositions(static_cast<std::size_t>(readCapacity), -1);
    for(const std::int32_t index : indices)
    {
      if(index < 0 || index >= readCapacity)
        reader.reject("an index outside the capacity");
      else if(newPositions[static_cast<std::size_t>(index)] >= 0)
        reader.reject("a repeated index");
      if(!reader.ok())
        return false;
      newPositions[static_cast<std::size_t>(index)] = 0;
    }
    logging::info("vectorType=%i rcapacity=%i rnbActive=%i\n", vectorType, readCapacity, readActive);
    // Wipes the marks, so that append() below starts from an all-inactive map.
    std::fill(newPositions.begin(), newPositions.end(), -1);
    capacity = readCapacity;
    positions.swap(newPositions);
    // Set directly instead of through clear(): positions already belongs to the new capacity, and
    // clear() would write to it at the old active indices, which may lie beyond its end.
    active = 0;
    // Uses append() and not setEntry(), so zeros stored in the file stay active and the order of
    // the entries is kept.
    for(std::size_t k = 0; k < indices.size(); ++k)
      append(indices[k], static_cast<T>(readValues[k]));
    detail::printSummary("SparseVector", *this, "resurrected", fileName, "maxNorm");
    return true;
  }

protected:
  static constexpr std::size_t initialActiveCapacity = 10;

  /** Stores value at index whatever it is (zeros kept), appending when inactive. */
  void store(int index, T value)
  {
    const int p = positionOf(index);
    if(p >= 0)
      values[static_cast<std::size_t>(p)] = value;
    else
      append(index, value);
  }

  void append(int index, T value)
  {
    // The index must be inactive, otherwise it would end up in two slots. Room is made first,
    // since the writes below go to slot active without a check.
    ensureActiveCapacity(active + 1);
    activeIndices[static_cast<std::size_t>(active)] = index;
    values[static_cast<std::size_t>(active)] = value;
    positions[static_cast<std::size_t>(index)] = active;
    ++active;
  }

  /** Grows the active arrays by half plus one when `needed` entries do not fit; they never shrink. */
  void ensureActiveCapacity(int needed)
  {
    if(activeCapacity() >= needed)
      return;
    // Growing by a factor keeps repeated appends cheap. When the 11th entry does not fit into 10
    // slots, 11 * 3 / 2 + 1 = 17 slots are allocated.
    const std::size_t grown = static_cast<std::size_t>((needed * 3) / 2 + 1);
    activeIndices.resize(grown, 0);
    values.resize(grown, T());
  }

  // The dimension, not the number of allocated slots.
  int capacity;
  int active = 0;
  // For each slot p below active, positions[activeIndices[p]] equals p, and every other index
  // holds -1. Whatever changes one of these arrays must keep the others in step.
  std::vector<int> positions;
  std::vector<int> activeIndices;
  std::vector<T> values;
};

/** The concrete sparse vector. */
template <class T>
class SVector : public SparseVector<T>
{
public:
  using SparseVector<T>::SparseVector;
  using SparseVector<T>::addToSelf;
  using SparseVector<T>::set;

  /** Walks the operand with fewer active entries; no dimension check. */
  T dot(const Vector<T>& that) const override
  {
    const SparseVector<T>* other = that.asSparse();
    // The strict comparison ends the exchange: with 5 active entries here and 3 there, the call is
    // handed over once, and the other side then finds 5 is not below 3 and does the walk. Equal
    // counts are not swapped.
    if(other && other->nbActive() < this->active)
      return that.dot(*this);
    T result = T();
    for(int p = 0; p < this->active; ++p)
      result += that.getEntry(this->activeIndex(p)) * this->activeValue(p);
    return result;
  }

  Vector<T>& addToSelf(T factor, const Vector<T>& that) override
  {
    if(const SparseVector<T>* other = that.asSparse())
    {
      const SparseVector<T>& sparse = *other;
      for(int p = 0; p < sparse.nbActive(); ++p)
      {
        const int index = sparse.activeIndex(p);
        // store() keeps a sum that cancels to 0 as an active entry, so nothing moves between slots
        // during the walk. The dense path below uses setEntry(), which removes such entries.
        // Neither path checks dimensions: the operand's indices must lie within this vector.
        this->store(index, this->getEntry(index) + factor * sparse.activeValue(p));
      }
    }
    else
      for(int i = 0; i < that.dimension(); ++i)
        this->setEntry(i, this->getEntry(i) + that.getEntry(i) * factor);
    return *this;
  }

  Vector<T>& subtractToSelf(const Vector<T>& that) override { return addToSelf(T(-1), that); }

  /** Entries whose product is exactly 0 are removed. */
  Vector<T>& ebeMultiplyToSelf(const Vector<T>& that) override
  {
    TAVREL_CHECK(this->dimension() == that.dimension(), "ebeMultiplyToSelf", vectorFile,
                 "this->dimension() == that->dimension()");
    int p = 0;
    while(p < this->active)
    {
      const T product = this->activeValue(p) * that.getEntry(this->activeIndex(p));
      // p stays put after a removal, because the last active entry has moved into slot p and still
      // has to be multiplied.
      if(product == T())
        this->removeEntry(this->activeIndex(p));
      else
        this->values[static_cast<std::size_t>(p++)] = product;
    }
    return *this;
  }

  /** No test for 0: a zero divisor gives an infinite or NaN entry. */
  Vector<T>& ebeDivideToSelf(const Vector<T>& that) override
  {
    for(int p = 0; p < this->active; ++p)
      this->values[static_cast<std::size_t>(p)] /= that.getEntry(this->activeIndex(p));
    return *this;
  }

  Vector<T>& set(const Vector<T>& that) override
  {
    TAVREL_CHECK(this->dimension() == that.dimension(), "set", vectorFile, "this->dimension() == that->dimension()");
    return set(that, 0);
  }

  Vector<T>& set(const Vector<T>& that, int offset) override
  {
    // Old entries go first, as the loops below write only what the operand holds. The operand must
    // therefore be a different object, or its entries would be gone before they are read.
    this->clear();
    if(const SparseVector<T>* other = that.asSparse())
    {
      const SparseVector<T>& sparse = *other;
      // The offset shifts the target: with offset 10, the operand's index 3 lands at 13. Each
      // shifted index must stay below this vector's dimension, because store() does not check it.
      for(int p = 0; p < sparse.nbActive(); ++p)
        this->store(sparse.activeIndex(p) + offset, sparse.activeValue(p));
    }
    else
      for(int i = 0; i < that.dimension(); ++i)
        this->setEntry(i + offset, that.getEntry(i));
    return *this;
  }

  std::unique_ptr<Vector<T>> copy() const override { return std::make_unique<SVector<T>>(*this); }
  std::unique_ptr<Vector<T>> newVector(int dimension) const override { return std::make_unique<SVector<T>>(dimension); }
};
} // namespace Tavrel
