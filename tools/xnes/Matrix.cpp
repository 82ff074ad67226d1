/*
 * Implements dense matrix arithmetic and, for symmetric matrices, an eigen-decomposition on which
 * the matrix functions rest. eig() copies the matrix, tridiagonalise() reduces the copy and
 * diagonalise() iterates the result to eigenvalues, which eig() then normalises and sorts. exp(),
 * log() and pow() map the eigenvalues and rebuild a matrix through reconstruct(), while det() and
 * logdet() need only the eigenvalues. The arithmetic operators do not check shapes, so callers
 * must pass operands that fit.
 */
#include "tools/xnes/Matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace xnes
{

// Widening to size_t before multiplying keeps the element count from wrapping in 32-bit unsigned
// arithmetic.
Matrix::Matrix(unsigned rows, unsigned cols) : nRows(rows), nCols(cols), values(std::size_t(rows) * cols, 0.0) {}

// `source` must hold at least rows * cols doubles; the delegated constructor has already sized
// `values` when they are copied.
Matrix::Matrix(unsigned rows, unsigned cols, const double* source) : Matrix(rows, cols)
{
  std::copy(source, source + values.size(), values.begin());
}

Matrix Matrix::identity(unsigned n)
{
  Matrix m(n, n);
  for(unsigned i = 0; i < n; ++i)
    m(i, i) = 1.0;
  return m;
}

Matrix Matrix::ones(unsigned rows, unsigned cols)
{
  Matrix m(rows, cols);
  std::fill(m.values.begin(), m.values.end(), 1.0);
  return m;
}

Matrix Matrix::transpose(const Matrix& m)
{
  Matrix t(m.nCols, m.nRows);
  for(unsigned i = 0; i < m.nRows; ++i)
    for(unsigned j = 0; j < m.nCols; ++j)
      t(j, i) = m(i, j);
  return t;
}

Matrix Matrix::diagonal(const Matrix& m)
{
  // A 1 x 1 matrix is both square and a column; it takes this branch, and either one would return
  // the same value.
  if(m.nRows == m.nCols)
  {
    Matrix d(m.nRows, 1);
    for(unsigned i = 0; i < m.nRows; ++i)
      d[i] = m(i, i);
    return d;
  }
  if(m.nCols == 1)
  {
    Matrix d(m.nRows, m.nRows);
    for(unsigned i = 0; i < m.nRows; ++i)
      d(i, i) = m[i];
    return d;
  }
  return Matrix();
}

// D needs one entry per column of Q. Only the lower triangle is summed and then mirrored, so the
// result is exactly symmetric, free of rounding differences between (i, j) and (j, i).
Matrix Matrix::reconstruct(const Matrix& Q, const Matrix& D)
{
  const unsigned n = Q.nRows;
  const unsigned k = Q.nCols;
  Matrix r(n, n);
  for(unsigned i = 0; i < n; ++i)
    for(unsigned j = 0; j <= i; ++j)
    {
      double sum = 0.0;
      for(unsigned c = 0; c < k; ++c)
        sum += Q(i, c) * D[c] * Q(j, c);
      r(i, j) = sum;
      r(j, i) = sum;
    }
  return r;
}

void Matrix::resize(unsigned rows, unsigned cols)
{
  nRows = rows;
  nCols = cols;
  values.assign(std::size_t(rows) * cols, 0.0);
}

Matrix Matrix::operator+(const Matrix& other) const
{
  Matrix r(*this);
  r += other;
  return r;
}

Matrix Matrix::operator-(const Matrix& other) const
{
  Matrix r(*this);
  r -= other;
  return r;
}

// Needs nCols == other.nRows. The i-k-j loop order walks both `other` and the result along their
// rows, which suits row-major storage.
Matrix Matrix::operator*(const Matrix& other) const
{
  Matrix r(nRows, other.nCols);
  for(unsigned i = 0; i < nRows; ++i)
    for(unsigned k = 0; k < nCols; ++k)
    {
      const double a = (*this)(i, k);
      // Skipping zeros saves a row pass, but also means that an infinity or NaN in `other` does
      // not spread through a zero factor.
      if(a == 0.0)
        continue;
      const double* b = &other.values[std::size_t(k) * other.nCols];
      double* out = &r.values[std::size_t(i) * r.nCols];
      for(unsigned j = 0; j < other.nCols; ++j)
        out[j] += a * b[j];
    }
  return r;
}

Matrix Matrix::operator*(double s) const
{
  Matrix r(*this);
  r *= s;
  return r;
}

Matrix Matrix::operator/(double s) const
{
  Matrix r(*this);
  r /= s;
  return r;
}

// Runs over this matrix's elements, so `other` must have the same shape.
Matrix& Matrix::operator+=(const Matrix& other)
{
  for(std::size_t i = 0; i < values.size(); ++i)
    values[i] += other.values[i];
  return *this;
}

Matrix& Matrix::operator-=(const Matrix& other)
{
  for(std::size_t i = 0; i < values.size(); ++i)
    values[i] -= other.values[i];
  return *this;
}

Matrix& Matrix::operator*=(double s)
{
  for(double& v : values)
    v *= s;
  return *this;
}

Matrix& Matrix::operator/=(double s)
{
  for(double& v : values)
    v /= s;
  return *this;
}

// Exact comparison without tolerance; a matrix containing NaN is unequal even to itself.
bool Matrix::operator==(const Matrix& other) const
{
  return nRows == other.nRows && nCols == other.nCols && values == other.values;
}

Matrix Matrix::col(unsigned j) const
{
  Matrix c(nRows, 1);
  for(unsigned i = 0; i < nRows; ++i)
    c[i] = (*this)(i, j);
  return c;
}

Matrix Matrix::row(unsigned i) const
{
  Matrix r(1, nCols);
  for(unsigned j = 0; j < nCols; ++j)
    r[j] = (*this)(i, j);
  return r;
}

double Matrix::trace() const
{
  double sum = 0.0;
  for(unsigned i = 0; i < nRows && i < nCols; ++i)
    sum += (*this)(i, i);
  return sum;
}

double Matrix::min() const { return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end()); }
double Matrix::max() const { return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end()); }

// Treats the elements as one long vector: (3, 4) with p = 2 gives sqrt(9 + 16) = 5. p must not be
// 0.
double Matrix::norm(double p) const
{
  double sum = 0.0;
  for(double v : values)
    sum += std::pow(std::fabs(v), p);
  return std::pow(sum, 1.0 / p);
}

// Sums over all elements, not the largest column sum: rows (1, -2) and (3, 4) give 10, where the
// induced norm would be 6.
double Matrix::onenorm() const
{
  double sum = 0.0;
  for(double v : values)
    sum += std::fabs(v);
  return sum;
}

double Matrix::twonorm() const { return std::sqrt(twonorm2()); }

double Matrix::twonorm2() const
{
  double sum = 0.0;
  for(double v : values)
    sum += v * v;
  return sum;
}

double Matrix::maxnorm() const
{
  double m = 0.0;
  // With this argument order a NaN element loses the comparison and is ignored.
  for(double v : values)
    m = std::max(m, std::fabs(v));
  return m;
}

namespace
{
// Householder reduction of the symmetric matrix in V to tridiagonal form:
// diagonal d, sub-diagonal e (e[i] couples i-1 and i, e[0] = 0); V becomes the
// accumulated orthogonal transformation.
void tridiagonalise(Matrix& V, std::vector<double>& d, std::vector<double>& e)
{
  // Needs n >= 1, since n - 1 is unsigned. Only the lower triangle of the input is read, so slight
  // asymmetry from rounding does no harm.
  const unsigned n = V.rows();
  for(unsigned j = 0; j < n; ++j)
    d[j] = V(n - 1, j);
  // Works from the last row up; d[0..i-1] holds the part of row i left of the diagonal, which a
  // reflection reduces to one element.
  for(unsigned i = n - 1; i > 0; --i)
  {
    double scale = 0.0;
    double h = 0.0;
    for(unsigned k = 0; k < i; ++k)
      scale += std::fabs(d[k]);
    // The row is already zero there, so no reflection is needed; h stays 0 and tells the
    // accumulation below to skip this step.
    if(scale == 0.0)
    {
      e[i] = d[i - 1];
      for(unsigned j = 0; j < i; ++j)
      {
        d[j] = V(i - 1, j);
        V(i, j) = 0.0;
        V(j, i) = 0.0;
      }
    }
    else
    {
      for(unsigned k = 0; k < i; ++k)
      {
        d[k] /= scale;
        h += d[k] * d[k];
      }
      double f = d[i - 1];
      // g takes the sign opposite to f so that f - g cannot cancel. For the row (3, 4), scale is
      // 7, h = 25/49, f = 4/7 and g = -5/7, giving e[i] = -5 and then h = 45/49, half the squared
      // length of the reflection vector.
      double g = f > 0 ? -std::sqrt(h) : std::sqrt(h);
      e[i] = scale * g;
      h -= f * g;
      d[i - 1] = f - g;
      for(unsigned j = 0; j < i; ++j)
        e[j] = 0.0;
      for(unsigned j = 0; j < i; ++j)
      {
        f = d[j];
        // Keeps the reflection vector in column i, where the accumulation finds it later.
        V(j, i) = f;
        g = e[j] + V(j, j) * f;
        for(unsigned k = j + 1; k < i; ++k)
        {
          g += V(k, j) * d[k];
          e[k] += V(k, j) * f;
        }
        e[j] = g;
      }
      f = 0.0;
      for(unsigned j = 0; j < i; ++j)
      {
        e[j] /= h;
        f += e[j] * d[j];
      }
      // Turns e into the vector for which the two-sided reflection becomes the symmetric rank-2
      // update below, applied to the lower triangle only.
      const double hh = f / (h + h);
      for(unsigned j = 0; j < i; ++j)
        e[j] -= hh * d[j];
      for(unsigned j = 0; j < i; ++j)
      {
        f = d[j];
        g = e[j];
        for(unsigned k = j; k < i; ++k)
          V(k, j) -= (f * e[k] + g * d[k]);
        // Loads the next row to reduce before row i is cleared.
        d[j] = V(i - 1, j);
        V(i, j) = 0.0;
      }
    }
    d[i] = h;
  }
  // Multiplies the stored reflections together in growing leading blocks. The tridiagonal's
  // diagonal is parked in the last row, because V(i, i) must become 1, and moves to d at the end.
  for(unsigned i = 0; i + 1 < n; ++i)
  {
    V(n - 1, i) = V(i, i);
    V(i, i) = 1.0;
    const double h = d[i + 1];
    if(h != 0.0)
    {
      for(unsigned k = 0; k <= i; ++k)
        d[k] = V(k, i + 1) / h;
      for(unsigned j = 0; j <= i; ++j)
      {
        double g = 0.0;
        for(unsigned k = 0; k <= i; ++k)
          g += V(k, i + 1) * V(k, j);
        for(unsigned k = 0; k <= i; ++k)
          V(k, j) -= g * d[k];
      }
    }
    for(unsigned k = 0; k <= i; ++k)
      V(k, i + 1) = 0.0;
  }
  for(unsigned j = 0; j < n; ++j)
  {
    d[j] = V(n - 1, j);
    V(n - 1, j) = 0.0;
  }
  V(n - 1, n - 1) = 1.0;
  e[0] = 0.0;
}

// QL iteration with implicit shifts on the tridiagonal (d, e), rotating the
// columns of V. Returns false when an eigenvalue needed more than maxIterations.
bool diagonalise(Matrix& V, std::vector<double>& d, std::vector<double>& e, unsigned maxIterations)
{
  const unsigned n = V.rows();
  bool converged = true;
  // Shifts e so that e[i] now couples i and i + 1.
  for(unsigned i = 1; i < n; ++i)
    e[i - 1] = e[i];
  e[n - 1] = 0.0;
  for(unsigned l = 0; l < n; ++l)
  {
    unsigned iterations = 0;
    unsigned m;
    do
    {
      for(m = l; m + 1 < n; ++m)
      {
        const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // A coupling counts as zero once adding it to its neighbours' magnitude changes nothing in
        // double precision, so no tolerance is needed.
        if(std::fabs(e[m]) + dd == dd)
          break;
      }
      if(m == l)
        break;
      // Gives up on this eigenvalue only; the outer loop still processes the rest.
      if(iterations++ == maxIterations)
      {
        converged = false;
        break;
      }
      // Takes the shift from the 2 x 2 block at l; e[l] is nonzero here. With d = 2, 2 and e = 1,
      // g is 0 and the shift 2 - 1 / (0 + 1) = 1, an exact eigenvalue of that block.
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = std::hypot(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + (g >= 0 ? std::fabs(r) : -std::fabs(r)));
      double s = 1.0, c = 1.0, p = 0.0;
      bool underflow = false;
      // Counts from m - 1 down to l; testing before decrementing keeps the unsigned index valid
      // for l = 0.
      for(unsigned i = m; i-- > l;)
      {
        double f = s * e[i];
        const double b = c * e[i];
        r = std::hypot(f, g);
        e[i + 1] = r;
        // The rotation is undefined for r = 0: the matrix has split, so the partial sweep is
        // closed and the search for m starts again.
        if(r == 0.0)
        {
          d[i + 1] -= p;
          e[m] = 0.0;
          underflow = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        // Applies the same rotation to the eigenvector columns, keeping them matched to d.
        for(unsigned k = 0; k < n; ++k)
        {
          f = V(k, i + 1);
          V(k, i + 1) = s * V(k, i) + c * f;
          V(k, i) = c * V(k, i) - s * f;
        }
      }
      if(underflow)
        continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    } while(m != l);
  }
  return converged;
}
} // namespace

void Matrix::eig(Matrix& Q, Matrix& D, unsigned maxIterations, bool ignoreErrors) const
{
  const unsigned n = nRows;
  if(n == 0)
  {
    Q.resize(0, 0);
    D.resize(0, 1);
    return;
  }
  if(n == 1)
  {
    Q = identity(1);
    D.resize(1, 1);
    D[0] = values[0];
    return;
  }
  Matrix V(*this);
  std::vector<double> d(n), e(n);
  tridiagonalise(V, d, e);
  // Throws a string literal, so it must be caught as const char*.
  if(!diagonalise(V, d, e, maxIterations) && !ignoreErrors)
    throw "[Matrix::eig] numerical problems";
  for(unsigned j = 0; j < n; ++j)
  {
    double length = 0.0;
    for(unsigned i = 0; i < n; ++i)
      length += V(i, j) * V(i, j);
    length = std::sqrt(length);
    if(length > 0.0)
      for(unsigned i = 0; i < n; ++i)
        V(i, j) /= length;
  }
  // Sorts indices rather than values so that columns follow their eigenvalues: d = (1, 3, 2) gives
  // order (1, 2, 0) and D = (3, 2, 1).
  std::vector<unsigned> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&d](unsigned a, unsigned b) { return d[a] > d[b]; });
  Q.resize(n, n);
  D.resize(n, 1);
  for(unsigned j = 0; j < n; ++j)
  {
    D[j] = d[order[j]];
    for(unsigned i = 0; i < n; ++i)
      Q(i, j) = V(i, order[j]);
  }
}

namespace
{
// Uses eig()'s defaults, so values that have not converged are used without an error.
template <class F> Matrix applyToEigenvalues(const Matrix& m, F f)
{
  Matrix Q, D;
  m.eig(Q, D);
  for(unsigned i = 0; i < D.rows(); ++i)
    D[i] = f(D[i]);
  return Matrix::reconstruct(Q, D);
}
} // namespace

Matrix Matrix::exp() const
{
  return applyToEigenvalues(*this, [](double x) { return std::exp(x); });
}

// Needs positive eigenvalues: 0 gives minus infinity and a negative one NaN.
Matrix Matrix::log() const
{
  return applyToEigenvalues(*this, [](double x) { return std::log(x); });
}

// p = -1 gives the inverse; a fractional p needs non-negative eigenvalues.
Matrix Matrix::pow(double p) const
{
  return applyToEigenvalues(*this, [p](double x) { return std::pow(x, p); });
}

double Matrix::det() const
{
  Matrix Q, D;
  eig(Q, D);
  double product = 1.0;
  for(unsigned i = 0; i < D.rows(); ++i)
    product *= D[i];
  return product;
}

// Adding logarithms avoids the underflow of det(): 400 eigenvalues of 0.1 multiply to 0 in double,
// but sum to about -921.
double Matrix::logdet() const
{
  Matrix Q, D;
  eig(Q, D);
  double sum = 0.0;
  for(unsigned i = 0; i < D.rows(); ++i)
    sum += std::log(D[i]);
  return sum;
}

void Matrix::print() const
{
  std::printf("%d x %d matrix at object address %p and memory address %p:\n", int(nRows), int(nCols),
              static_cast<const void*>(this), static_cast<const void*>(data()));
  for(unsigned i = 0; i < nRows; ++i)
  {
    for(unsigned j = 0; j < nCols; ++j)
      std::printf("  %.6f\t", (*this)(i, j));
    std::printf("\n");
  }
}

} // namespace xnes
