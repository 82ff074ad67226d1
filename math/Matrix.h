#pragma once

#include <cmath>
#include <type_traits>
#include <utility>

#include "math/MVException.h"
#include "math/Vector.h"

// Thresholds below which a pivot counts as zero and above which a quotient
// counts as infinite, per element type.
namespace MVTools
{
  template <class V>
  struct Limits;

  template <>
  struct Limits<float>
  {
    static constexpr float nearZero = 1e-18f;
    static constexpr float nearInf = 1e18f;
  };

  template <>
  struct Limits<double>
  {
    static constexpr double nearZero = 1e-150;
    static constexpr double nearInf = 1e150;
  };

  template <class V>
  bool isNearZero(V value)
  {
    return value > -Limits<V>::nearZero && value < Limits<V>::nearZero;
  }

  // Exactly 0 counts as negative zero.
  template <class V>
  bool isNearNegZero(V value)
  {
    return value > -Limits<V>::nearZero && value <= V(0);
  }

  template <class V>
  bool isNearInf(V value)
  {
    return value > Limits<V>::nearInf || value < -Limits<V>::nearInf;
  }

  template <class V>
  bool isNearPosInf(V value)
  {
    return value > Limits<V>::nearInf;
  }
} // namespace MVTools

// A fixed-size matrix of m rows and n columns, held as its n columns: the
// element in row i and column j is c[j][i]. A default matrix is all zero.
template <int m = 2, int n = 2, class V = float>
class Matrix
{
public:
  Vector<m, V> c[n];

  Matrix() = default;

  // From exactly n columns.
  template <class... Columns,
            class = std::enable_if_t<sizeof...(Columns) == n &&
                                     std::conjunction_v<std::is_same<std::decay_t<Columns>, Vector<m, V>>...>>>
  Matrix(const Columns&... columns) : c{columns...}
  {
  }

  static Matrix identity()
  {
    static_assert(m == n, "only a square matrix has an identity");
    Matrix result;
    for(int i = 0; i < n; ++i)
      result.c[i][i] = V(1);
    return result;
  }

  Vector<m, V>& operator[](int column) { return c[column]; }
  const Vector<m, V>& operator[](int column) const { return c[column]; }

  Matrix& operator+=(const Matrix& other)
  {
    for(int j = 0; j < n; ++j)
      c[j] += other.c[j];
    return *this;
  }
  Matrix& operator-=(const Matrix& other)
  {
    for(int j = 0; j < n; ++j)
      c[j] -= other.c[j];
    return *this;
  }
  Matrix& operator*=(V factor)
  {
    for(int j = 0; j < n; ++j)
      c[j] *= factor;
    return *this;
  }

  Matrix operator+(const Matrix& other) const { return Matrix(*this) += other; }
  Matrix operator-(const Matrix& other) const { return Matrix(*this) -= other; }
  Matrix operator*(V factor) const { return Matrix(*this) *= factor; }
  friend Matrix operator*(V factor, const Matrix& matrix) { return matrix * factor; }

  // The sum of the columns weighted by the vector's elements.
  Vector<m, V> operator*(const Vector<n, V>& vector) const
  {
    Vector<m, V> result;
    for(int j = 0; j < n; ++j)
      result += c[j] * vector[j];
    return result;
  }

  template <int o>
  Matrix<m, o, V> operator*(const Matrix<n, o, V>& other) const
  {
    Matrix<m, o, V> result;
    for(int j = 0; j < o; ++j)
      result.c[j] = *this * other.c[j];
    return result;
  }

  Matrix<n, m, V> transpose() const
  {
    Matrix<n, m, V> result;
    for(int i = 0; i < m; ++i)
      for(int j = 0; j < n; ++j)
        result.c[i][j] = c[j][i];
    return result;
  }

  bool operator==(const Matrix& other) const
  {
    for(int j = 0; j < n; ++j)
      if(c[j] != other.c[j])
        return false;
    return true;
  }
  bool operator!=(const Matrix& other) const { return !(*this == other); }

  // The inverse by Gauss-Jordan elimination over the columns with a ranking
  // of the columns (partial pivoting; on equal magnitudes the earlier column
  // stays the pivot). Throws MVException with DivByPosZero/DivByNegZero for a
  // near-zero pivot and PosInfValue/NegInfValue for a near-infinite quotient;
  // the matrix itself is never changed.
  Matrix invert() const;

  // Solves this * x = b by Gaussian elimination with partial pivoting over a
  // ranking of the rows, on copies (the matrix and b stay as they are). In
  // each column the row with the largest magnitude becomes the pivot; on equal
  // magnitudes the earlier ranked row stays. Returns false and leaves x
  // untouched when a pivot is exactly 0 (a NaN pivot does not count as 0).
  bool solve(const Vector<n, V>& b, Vector<n, V>& x) const;
};

template <int m, int n, class V>
bool Matrix<m, n, V>::solve(const Vector<n, V>& b, Vector<n, V>& x) const
{
  static_assert(m == n, "only a square system can be solved");

  Matrix a(*this);
  Vector<n, V> rhs(b);
  int ranking[n];
  for(int i = 0; i < n; ++i)
    ranking[i] = i;

  for(int i = 0; i < n - 1; ++i)
  {
    int best = i;
    for(int j = i + 1; j < n; ++j)
      if(std::abs(a.c[i][ranking[j]]) > std::abs(a.c[i][ranking[best]]))
        best = j;
    std::swap(ranking[i], ranking[best]);

    const int pivotRow = ranking[i];
    const V pivot = a.c[i][pivotRow];
    if(pivot == V(0))
      return false;

    for(int j = i + 1; j < n; ++j)
    {
      const int row = ranking[j];
      const V f = a.c[i][row] / pivot;
      a.c[i][row] = V(0);
      rhs[row] -= f * rhs[pivotRow];
      for(int k = i + 1; k < n; ++k)
        a.c[k][row] -= f * a.c[k][pivotRow];
    }
  }

  const V lastPivot = a.c[n - 1][ranking[n - 1]];
  if(lastPivot == V(0))
    return false;

  rhs[ranking[n - 1]] /= lastPivot;
  for(int i = n - 2; i >= 0; --i)
  {
    const int row = ranking[i];
    V sum = V(0);
    for(int k = i + 1; k < n; ++k)
      sum += a.c[k][row] * rhs[ranking[k]];
    rhs[row] = (rhs[row] - sum) / a.c[i][row];
  }

  for(int k = 0; k < n; ++k)
    x[k] = rhs[ranking[k]];
  return true;
}

template <int m, int n, class V>
Matrix<m, n, V> Matrix<m, n, V>::invert() const
{
  static_assert(m == n, "only a square matrix can be inverted");
  using namespace MVTools;

  Matrix left(*this);
  Matrix right = identity();
  int ranking[n];
  for(int i = 0; i < n; ++i)
    ranking[i] = i;

  const auto checkPivot = [](V pivot) {
    if(isNearZero(pivot))
      throw MVException(isNearNegZero(pivot) ? MVException::DivByNegZero : MVException::DivByPosZero);
  };

  for(int r = 0; r < n; ++r)
  {
    int best = r;
    for(int i = r + 1; i < n; ++i)
      if(std::abs(left.c[ranking[i]][r]) > std::abs(left.c[ranking[best]][r]))
        best = i;
    std::swap(ranking[r], ranking[best]);

    const V pivot = left.c[ranking[r]][r];
    checkPivot(pivot);

    for(int i = 0; i < n; ++i)
    {
      if(i == r)
        continue;
      const V f = left.c[ranking[i]][r] / pivot;
      if(isNearInf(f))
        throw MVException(isNearPosInf(f) ? MVException::PosInfValue : MVException::NegInfValue);
      left.c[ranking[i]] -= left.c[ranking[r]] * f;
      right.c[ranking[i]] -= right.c[ranking[r]] * f;
    }
  }

  Matrix result;
  for(int r = 0; r < n; ++r)
  {
    const V pivot = left.c[ranking[r]][r];
    checkPivot(pivot);
    result.c[r] = right.c[ranking[r]] / pivot;
  }
  return result;
}
