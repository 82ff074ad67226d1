#pragma once

#include <array>
#include <cstddef>

#include "tools/kalman/KVector.h"

namespace Kalman
{
/**
 * A matrix of up to maxDimension rows and columns whose first row and column
 * have index BEG. With DBG every element access checks both indices and
 * throws OutOfBoundError.
 */
template <class T, unsigned long BEG = 1, bool DBG = false>
class KMatrix
{
public:
  KMatrix() = default;
  KMatrix(std::size_t rows, std::size_t cols, T value = T()) { resize(rows, cols, value); }

  std::size_t rows() const { return numRows; }
  std::size_t cols() const { return numCols; }

  /** Sets the size and every element to `value`; throws KalmanError beyond the capacity. */
  void resize(std::size_t rows, std::size_t cols, T value = T())
  {
    detail::checkDimension(rows, "matrix rows");
    detail::checkDimension(cols, "matrix columns");
    numRows = rows;
    numCols = cols;
    data.fill(value);
  }

  void fill(T value)
  {
    for(std::size_t r = 0; r < numRows; ++r)
      for(std::size_t c = 0; c < numCols; ++c)
        elem(r, c) = value;
  }

  /** Square matrices: value on the diagonal, 0 elsewhere. */
  void setDiagonal(T value)
  {
    fill(T());
    for(std::size_t i = 0; i < numRows && i < numCols; ++i)
      elem(i, i) = value;
  }

  T& operator()(std::size_t r, std::size_t c)
  {
    return elem(detail::offset<DBG>(r, BEG, numRows, "matrix row"), detail::offset<DBG>(c, BEG, numCols, "matrix column"));
  }
  const T& operator()(std::size_t r, std::size_t c) const
  {
    return elem(detail::offset<DBG>(r, BEG, numRows, "matrix row"), detail::offset<DBG>(c, BEG, numCols, "matrix column"));
  }

  /** Element by 0-based indices, unchecked: for the kit's inner loops, which stay within the size. */
  T& elem(std::size_t r, std::size_t c) { return data[r * maxDimension + c]; }
  const T& elem(std::size_t r, std::size_t c) const { return data[r * maxDimension + c]; }

private:
  std::array<T, maxDimension * maxDimension> data{};
  std::size_t numRows = 0;
  std::size_t numCols = 0;
};
} // namespace Kalman
