#pragma once

#include <vector>

namespace xnes
{

// Dense double matrix, row-major, sized at run time. A vector is a d x 1
// matrix. Copies are deep. The functions of a matrix (exp, pow, log, det)
// assume a symmetric matrix: they go through its eigen-decomposition.
class Matrix
{
public:
  Matrix() = default;
  Matrix(unsigned rows, unsigned cols);
  Matrix(unsigned rows, unsigned cols, const double* values); // row by row
  virtual ~Matrix() = default;
  Matrix(const Matrix&) = default;
  Matrix& operator=(const Matrix&) = default;

  static Matrix identity(unsigned n);
  static Matrix ones(unsigned rows, unsigned cols);
  static Matrix transpose(const Matrix& m);
  // Square m: its diagonal as a column; a column: the square matrix with it on
  // the diagonal; anything else: 0 x 0.
  static Matrix diagonal(const Matrix& m);
  // Q diag(D) Q^T for eigenvectors Q (columns) and eigenvalues D (column).
  static Matrix reconstruct(const Matrix& Q, const Matrix& D);

  unsigned rows() const { return nRows; }
  unsigned cols() const { return nCols; }
  double& operator()(unsigned i, unsigned j) { return values[i * nCols + j]; }
  double operator()(unsigned i, unsigned j) const { return values[i * nCols + j]; }
  double& operator[](unsigned i) { return values[i]; }
  double operator[](unsigned i) const { return values[i]; }
  const double* data() const { return values.empty() ? nullptr : values.data(); }
  double* data() { return values.empty() ? nullptr : values.data(); }

  // Sets the shape and zeroes every element, also for an unchanged shape.
  void resize(unsigned rows, unsigned cols);

  Matrix operator+(const Matrix& other) const;
  Matrix operator-(const Matrix& other) const;
  Matrix operator*(const Matrix& other) const;
  Matrix operator*(double s) const;
  Matrix operator/(double s) const;
  Matrix& operator+=(const Matrix& other);
  Matrix& operator-=(const Matrix& other);
  Matrix& operator*=(double s);
  Matrix& operator/=(double s);
  bool operator==(const Matrix& other) const;
  bool operator!=(const Matrix& other) const { return !(*this == other); }

  Matrix col(unsigned j) const;
  Matrix row(unsigned i) const;

  double trace() const;
  double min() const;
  double max() const;
  double norm(double p) const;
  double onenorm() const;
  double twonorm() const;
  double twonorm2() const; // sum of squares
  double maxnorm() const;

  // Eigenvectors Q (n x n, one per column, unit length) and eigenvalues D
  // (n x 1), ordered by decreasing eigenvalue. Householder tridiagonalisation
  // and QL with implicit shifts, at most `maxIterations` per eigenvalue; on
  // reaching the limit the values stand as they are (`ignoreErrors`) or the
  // text "[Matrix::eig] numerical problems" is thrown.
  void eig(Matrix& Q, Matrix& D, unsigned maxIterations = 200, bool ignoreErrors = true) const;

  Matrix exp() const;
  Matrix log() const;
  Matrix pow(double p) const;
  double det() const;
  double logdet() const;

  void print() const;

private:
  unsigned nRows = 0;
  unsigned nCols = 0;
  std::vector<double> values;
};

inline Matrix operator*(double s, const Matrix& m) { return m * s; }

} // namespace xnes
