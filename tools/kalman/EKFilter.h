#pragma once

#include <cmath>
#include <cstddef>
#include <string>

#include "tools/kalman/KMatrix.h"
#include "tools/kalman/KVector.h"
#include "tools/kalman/KalmanError.h"

namespace Kalman
{
/**
 * Extended Kalman filter over element type T (float or double). A derived
 * filter supplies its model through the virtual hooks below; the kit runs the
 * prediction and the correction.
 *
 * Template parameters:
 * - BEG: index of the first element of every vector and matrix (the robot's
 *   filters use 1).
 * - OQ, OVR: the model promises that its process noise (OQ) or its
 *   measurement noise (OVR) stays constant. This kit evaluates the noise terms
 *   in every step, which is right either way, so the promises only document
 *   the model.
 * - DBG: every element access checks its indices and throws OutOfBoundError.
 *
 * Sizes: n state, nu input, nw process noise, m measurement, nv measurement
 * noise; at most maxDimension each. Matrices: A (n x n) = df/dx, W (n x nw) =
 * df/dw, Q (nw x nw), H (m x n) = dh/dx, V (m x nv) = dh/dv, R (nv x nv), and
 * the covariance P (n x n).
 *
 * When the hooks run:
 * - after a size change, at the next update of either kind: the model
 *   matrices are resized to zero (resizeMatrices), then the six setup hooks
 *   fill their constant entries;
 * - timeUpdate: prepareProcess, the three process refresh hooks,
 *   predictState, then P = A P A' + W Q W';
 * - measurementUpdate (nothing when m is 0): prepareMeasure, the three
 *   measurement refresh hooks, predictMeasurement, innovation = z - h(x),
 *   adjustInnovation, then the correction.
 * A hook that is not overridden leaves its matrix as it is.
 *
 * The correction treats the measurement components as uncorrelated, with the
 * noise variance of component i the sum over k of V(i,k)^2 R(k,k), and takes
 * them one at a time; because each later component's innovation is carried
 * along the state change of the earlier ones, the result equals the joint
 * update. A component whose innovation or innovation variance is not a finite
 * number (or whose variance is not positive) is skipped, so an outlier such
 * as an infinite percept leaves the state and P finite.
 *
 * Storage is fixed: no update allocates.
 */
template <class T, unsigned long BEG = 1, bool OQ = false, bool OVR = false, bool DBG = false>
class EKFilter
{
public:
  using Vector = KVector<T, BEG, DBG>;
  using Matrix = KMatrix<T, BEG, DBG>;

  virtual ~EKFilter() = default;

  /**
   * Sets the sizes. x and P take the new size at once (zero, ready for
   * initialise); the model matrices change at the next update. Throws
   * KalmanError for a zero state size or a size beyond maxDimension.
   */
  void setDimensions(std::size_t n, std::size_t nu, std::size_t nw, std::size_t m, std::size_t nv)
  {
    if(n == 0)
      throw KalmanError("Kalman: the state needs at least one element");
    detail::checkDimension(n, "state size");
    detail::checkDimension(nu, "input size");
    detail::checkDimension(nw, "process noise size");
    detail::checkDimension(m, "measurement size");
    detail::checkDimension(nv, "measurement noise size");
    this->n = n;
    this->nu = nu;
    this->nw = nw;
    this->m = m;
    this->nv = nv;
    x.resize(n);
    P.resize(n, n);
    sizesChanged = true;
  }

  /** Start state and covariance; throws KalmanError when their sizes are not n and n x n. */
  void initialise(const Vector& x0, const Matrix& P0)
  {
    if(x0.size() != n || P0.rows() != n || P0.cols() != n)
      throw KalmanError("Kalman: initialise needs a state of " + std::to_string(n) + " elements and a " +
                        std::to_string(n) + " x " + std::to_string(n) + " covariance");
    x = x0;
    P = P0;
  }

  /** Prediction with input `input` (nu elements; throws KalmanError otherwise). */
  void timeUpdate(const Vector& input)
  {
    applySizes();
    if(input.size() != nu)
      throw KalmanError("Kalman: timeUpdate got " + std::to_string(input.size()) + " inputs, the filter has " +
                        std::to_string(nu));
    u = input;
    prepareProcess();
    refreshProcessJacobian();
    refreshProcessNoiseJacobian();
    refreshProcessNoise();
    predictState();

    // P = A P A' + W Q W'
    multiply(A, P, n, n, n, work);
    multiplyTransposed(work, A, n, n, n, P);
    multiply(W, Q, n, nw, nw, work);
    multiplyTransposed(work, W, n, nw, n, work2);
    for(std::size_t r = 0; r < n; ++r)
      for(std::size_t c = 0; c < n; ++c)
        P.elem(r, c) += work2.elem(r, c);
    symmetrise();
  }

  /** Correction with measurement `measurement` (m elements; throws KalmanError otherwise). */
  void measurementUpdate(const Vector& measurement)
  {
    applySizes();
    if(m == 0)
      return;
    if(measurement.size() != m)
      throw KalmanError("Kalman: measurementUpdate got " + std::to_string(measurement.size()) +
                        " values, the filter measures " + std::to_string(m));
    z = measurement;
    prepareMeasure();
    refreshMeasureJacobian();
    refreshMeasureNoiseJacobian();
    refreshMeasureNoise();
    predictMeasurement();
    for(std::size_t i = 0; i < m; ++i)
      innovation.elem(i) = z.elem(i) - predicted.elem(i);
    adjustInnovation();

    const Vector before = x;
    for(std::size_t i = 0; i < m; ++i)
    {
      // The linearised innovation of this component after the earlier ones moved the state.
      T dz = innovation.elem(i);
      for(std::size_t j = 0; j < n; ++j)
        dz -= H.elem(i, j) * (x.elem(j) - before.elem(j));
      T noise = T();
      for(std::size_t k = 0; k < nv; ++k)
        noise += V.elem(i, k) * V.elem(i, k) * R.elem(k, k);

      // ph = P h', s = h P h' + noise
      T s = noise;
      for(std::size_t r = 0; r < n; ++r)
      {
        T sum = T();
        for(std::size_t c = 0; c < n; ++c)
          sum += P.elem(r, c) * H.elem(i, c);
        ph.elem(r) = sum;
        s += H.elem(i, r) * sum;
      }
      if(!std::isfinite(dz) || !std::isfinite(s) || !(s > T()))
        continue;
      for(std::size_t r = 0; r < n; ++r)
        x.elem(r) += ph.elem(r) / s * dz;
      for(std::size_t r = 0; r < n; ++r)
        for(std::size_t c = 0; c < n; ++c)
          P.elem(r, c) -= ph.elem(r) * ph.elem(c) / s;
    }
    symmetrise();
  }

  const Matrix& getP() const { return P; }
  std::size_t sizeX() const { return n; }
  std::size_t sizeU() const { return nu; }
  std::size_t sizeW() const { return nw; }
  std::size_t sizeZ() const { return m; }
  std::size_t sizeV() const { return nv; }

  /** The state; callers read it directly. */
  Vector x;

protected:
  EKFilter() = default;
  EKFilter(const EKFilter&) = default;
  EKFilter& operator=(const EKFilter&) = default;

  // Constant entries, after a size change.
  virtual void setupProcessJacobian() {}
  virtual void setupProcessNoiseJacobian() {}
  virtual void setupProcessNoise() {}
  virtual void setupMeasureJacobian() {}
  virtual void setupMeasureNoiseJacobian() {}
  virtual void setupMeasureNoise() {}
  /** Shared work before a time update. */
  virtual void prepareProcess() {}
  // Per-step entries of A, W, Q.
  virtual void refreshProcessJacobian() {}
  virtual void refreshProcessNoiseJacobian() {}
  virtual void refreshProcessNoise() {}
  /** x = f(x, u). */
  virtual void predictState() = 0;
  /** Shared work before a measurement update. */
  virtual void prepareMeasure() {}
  // Per-step entries of H, V, R.
  virtual void refreshMeasureJacobian() {}
  virtual void refreshMeasureNoiseJacobian() {}
  virtual void refreshMeasureNoise() {}
  /** predicted = h(x). */
  virtual void predictMeasurement() = 0;
  /** May correct `innovation` (z - h(x)), e.g. wrap an angle. */
  virtual void adjustInnovation() {}
  /** Gives every model matrix its size for the current dimensions, all zero. */
  virtual void resizeMatrices()
  {
    u.resize(nu);
    A.resize(n, n);
    W.resize(n, nw);
    Q.resize(nw, nw);
    H.resize(m, n);
    V.resize(m, nv);
    R.resize(nv, nv);
    z.resize(m);
    predicted.resize(m);
    innovation.resize(m);
  }

  Vector u;          // input of the current time update
  Vector z;          // measurement of the current measurement update
  Vector predicted;  // h(x), written by predictMeasurement
  Vector innovation; // z - h(x), may be changed by adjustInnovation
  Matrix A, W, Q, H, V, R;
  Matrix P;

private:
  void applySizes()
  {
    if(!sizesChanged)
      return;
    sizesChanged = false;
    resizeMatrices();
    setupProcessJacobian();
    setupProcessNoiseJacobian();
    setupProcessNoise();
    setupMeasureJacobian();
    setupMeasureNoiseJacobian();
    setupMeasureNoise();
    work.resize(n, maxDimension);
    work2.resize(n, n);
    ph.resize(n);
  }

  // out (rows x cols) = a (rows x inner) * b (inner x cols)
  static void multiply(const Matrix& a, const Matrix& b, std::size_t rows, std::size_t inner, std::size_t cols,
                       Matrix& out)
  {
    for(std::size_t r = 0; r < rows; ++r)
      for(std::size_t c = 0; c < cols; ++c)
      {
        T sum = T();
        for(std::size_t k = 0; k < inner; ++k)
          sum += a.elem(r, k) * b.elem(k, c);
        out.elem(r, c) = sum;
      }
  }

  // out (rows x cols) = a (rows x inner) * b' with b of cols x inner
  static void multiplyTransposed(const Matrix& a, const Matrix& b, std::size_t rows, std::size_t inner,
                                 std::size_t cols, Matrix& out)
  {
    for(std::size_t r = 0; r < rows; ++r)
      for(std::size_t c = 0; c < cols; ++c)
      {
        T sum = T();
        for(std::size_t k = 0; k < inner; ++k)
          sum += a.elem(r, k) * b.elem(c, k);
        out.elem(r, c) = sum;
      }
  }

  // Rounding makes P drift from symmetry, which the next steps would amplify.
  void symmetrise()
  {
    for(std::size_t r = 0; r < n; ++r)
      for(std::size_t c = r + 1; c < n; ++c)
      {
        const T mean = (P.elem(r, c) + P.elem(c, r)) / T(2);
        P.elem(r, c) = mean;
        P.elem(c, r) = mean;
      }
  }

  std::size_t n = 0, nu = 0, nw = 0, m = 0, nv = 0;
  bool sizesChanged = false;
  Matrix work, work2; // products of the time update
  Vector ph;          // P h' of one measurement component
};
} // namespace Kalman
