#pragma once

#include <cmath>

// Fixed-capacity rings of the newest values, as the walk modules keep them:
// entry 0 is the newest, entry i the i-th newest. A slot is read by its
// position behind the newest also while fewer values were added; a slot never
// written holds the element's default. Nothing here allocates.

template <class T, int N>
class RingBuffer
{
public:
  static constexpr int capacity = N;

  void add(const T& value)
  {
    current = (current + 1) % N;
    buffer[current] = value;
    if(numberOfEntries < N)
      ++numberOfEntries;
  }

  /** The i-th newest slot (0 the newest), counted modulo the capacity. */
  const T& operator[](int i) const { return buffer[slot(i)]; }
  T& operator[](int i) { return buffer[slot(i)]; }
  /** The oldest stored value (the newest when empty). */
  const T& oldest() const { return (*this)[numberOfEntries > 0 ? numberOfEntries - 1 : 0]; }

  int getNumberOfEntries() const { return numberOfEntries; }
  bool isEmpty() const { return numberOfEntries == 0; }
  bool isFull() const { return numberOfEntries == N; }
  /** Forgets the entries; the slots keep their values for reads by position. */
  void clear() { numberOfEntries = 0; }

private:
  int slot(int i) const { return ((current - i) % N + N) % N; }

  int current = N - 1;
  int numberOfEntries = 0;
  T buffer[N] = {};
};

/** A ring of numbers that keeps the running sum of its entries. */
template <class T, int N>
class RingBufferWithSum : public RingBuffer<T, N>
{
public:
  void add(const T& value)
  {
    if(this->isFull())
      sum -= this->oldest();
    RingBuffer<T, N>::add(value);
    sum += value;
  }
  void clear()
  {
    RingBuffer<T, N>::clear();
    sum = T();
  }
  T getSum() const { return sum; }
  /** Sum divided by the number of entries; 0 when empty. */
  T getAverage() const
  {
    return this->isEmpty() ? T() : sum / static_cast<T>(this->getNumberOfEntries());
  }

private:
  T sum = T();
};

/**
 * A ring of the N newest numbers with their mean and sample standard
 * deviation, for statistics that are printed. The deviation of an empty ring
 * is the root of a negative zero (printed "-0"), of one value not a number.
 */
template <int N>
class StatRing : public RingBufferWithSum<double, N>
{
public:
  double mean() const { return this->getAverage(); }
  double standardDeviation() const
  {
    const int count = this->getNumberOfEntries();
    const double m = mean();
    double squares = 0.;
    for(int i = 0; i < count; ++i)
      squares += ((*this)[i] - m) * ((*this)[i] - m);
    return std::sqrt(1. / (count - 1) * squares);
  }
};
