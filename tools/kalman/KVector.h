#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "tools/kalman/KalmanError.h"

namespace Kalman
{
/**
 * Largest size of any filter vector or matrix dimension. Storage is fixed, so
 * a filter never allocates; the robot's filters need at most 6.
 */
constexpr std::size_t maxDimension = 8;

namespace detail
{
// Index i of a container of `size` elements whose first index is `base`;
// throws when `checked` and the index lies outside.
template <bool checked>
inline std::size_t offset(std::size_t i, std::size_t base, std::size_t size, const char* what)
{
  if constexpr(checked)
  {
    if(i < base || i - base >= size)
      throw OutOfBoundError(std::string("Kalman: ") + what + " index " + std::to_string(i) + " outside " +
                            std::to_string(base) + ".." + std::to_string(base + size - 1));
  }
  (void)size;
  (void)what;
  return i - base;
}

inline void checkDimension(std::size_t n, const char* what)
{
  if(n > maxDimension)
    throw KalmanError(std::string("Kalman: ") + what + " of " + std::to_string(n) + " exceeds the capacity of " +
                      std::to_string(maxDimension));
}
} // namespace detail

/**
 * A vector of up to maxDimension elements whose first element has index BEG.
 * With DBG every element access checks its index and throws OutOfBoundError.
 */
template <class T, unsigned long BEG = 1, bool DBG = false>
class KVector
{
public:
  KVector() = default;
  explicit KVector(std::size_t size, T value = T()) { resize(size, value); }

  std::size_t size() const { return count; }

  /** Sets the size and every element to `value`; throws KalmanError beyond the capacity. */
  void resize(std::size_t size, T value = T())
  {
    detail::checkDimension(size, "vector size");
    count = size;
    data.fill(value);
  }

  void fill(T value)
  {
    for(std::size_t i = 0; i < count; ++i)
      data[i] = value;
  }

  T& operator()(std::size_t i) { return data[detail::offset<DBG>(i, BEG, count, "vector")]; }
  const T& operator()(std::size_t i) const { return data[detail::offset<DBG>(i, BEG, count, "vector")]; }
  T& operator[](std::size_t i) { return (*this)(i); }
  const T& operator[](std::size_t i) const { return (*this)(i); }

  /** Element by 0-based index, unchecked: for the kit's inner loops, which stay within size(). */
  T& elem(std::size_t i) { return data[i]; }
  const T& elem(std::size_t i) const { return data[i]; }

private:
  std::array<T, maxDimension> data{};
  std::size_t count = 0;
};
} // namespace Kalman
