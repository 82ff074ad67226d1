/*
 * Tests an extended Kalman filter through two subclasses that fill in its hooks: one runs a linear
 * model with given matrices, the other records the hook calls. A filter is first given its
 * dimensions and, where values matter, a state and covariance; then time and measurement updates
 * run in turn. Setup hooks run at the first update after a size change, the other hooks at each
 * update of their kind. Results are compared with hand calculation, and the remaining tests cover
 * wrong sizes, bad indices and non-finite measurements. Vectors and matrices are indexed from 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tools/kalman/EKFilter.h"

namespace
{
using Filter = Kalman::EKFilter<double, 1ul, false, true, false>;
using CheckedFilter = Kalman::EKFilter<double, 1ul, false, true, true>;

// A linear model with every matrix given from outside: x' = A x, z = H x.
template <class Base>
class LinearFilter : public Base
{
public:
  using typename Base::Matrix;
  using typename Base::Vector;
  using Base::A;
  using Base::H;
  using Base::Q;
  using Base::R;
  using Base::V;
  using Base::W;
  using Base::x;

  // The test's own copies of the model, to be filled before the first update, when the setup hooks
  // pass them to the filter. The two predictions read a and h directly, so changing either later
  // would make prediction and Jacobian disagree until the next setup.
  Matrix a, w, q, h, v, r;

protected:
  void setupProcessJacobian() override { A = a; }
  void setupProcessNoiseJacobian() override { W = w; }
  void setupProcessNoise() override { Q = q; }
  void setupMeasureJacobian() override { H = h; }
  void setupMeasureNoiseJacobian() override { V = v; }
  void setupMeasureNoise() override { R = r; }
  void predictState() override
  {
    // The new state is built in a separate vector because each row needs the old values of x.
    // Writing into x directly would mix new components into the later rows.
    Vector next(x.size());
    for(std::size_t i = 1; i <= x.size(); ++i)
      for(std::size_t j = 1; j <= x.size(); ++j)
        next(i) += a(i, j) * x(j);
    x = next;
  }
  void predictMeasurement() override
  {
    for(std::size_t i = 1; i <= h.rows(); ++i)
    {
      // predicted belongs to the filter and still holds the previous measurement's values, so each
      // row has to be cleared before summing.
      this->predicted(i) = 0.0;
      for(std::size_t j = 1; j <= x.size(); ++j)
        this->predicted(i) += h(i, j) * x(j);
    }
  }
};

Filter::Matrix identity(std::size_t n)
{
  Filter::Matrix m(n, n);
  m.setDiagonal(1.0);
  return m;
}

// Writes the name of every hook the kit calls.
class RecordingFilter : public Filter
{
public:
  // Names in the order of the calls. It is public so that a test can clear it between two updates
  // and look at one of them alone.
  std::vector<std::string> calls;
  using Filter::A;
  using Filter::H;

protected:
  void setupProcessJacobian() override
  {
    calls.push_back("setupProcessJacobian");
    // A constant entry written at setup alone. The tests read it to see that it survives ordinary
    // updates and returns after a size change.
    A(1, 1) = 2.0;
  }
  void setupProcessNoiseJacobian() override { calls.push_back("setupProcessNoiseJacobian"); }
  void setupProcessNoise() override { calls.push_back("setupProcessNoise"); }
  void setupMeasureJacobian() override { calls.push_back("setupMeasureJacobian"); }
  void setupMeasureNoiseJacobian() override { calls.push_back("setupMeasureNoiseJacobian"); }
  void setupMeasureNoise() override { calls.push_back("setupMeasureNoise"); }
  void prepareProcess() override { calls.push_back("prepareProcess"); }
  void refreshProcessJacobian() override { calls.push_back("refreshProcessJacobian"); }
  void refreshProcessNoiseJacobian() override { calls.push_back("refreshProcessNoiseJacobian"); }
  void refreshProcessNoise() override { calls.push_back("refreshProcessNoise"); }
  void predictState() override { calls.push_back("predictState"); }
  void prepareMeasure() override { calls.push_back("prepareMeasure"); }
  void refreshMeasureJacobian() override { calls.push_back("refreshMeasureJacobian"); }
  void refreshMeasureNoiseJacobian() override { calls.push_back("refreshMeasureNoiseJacobian"); }
  void refreshMeasureNoise() override { calls.push_back("refreshMeasureNoise"); }
  void predictMeasurement() override { calls.push_back("predictMeasurement"); }
  void adjustInnovation() override { calls.push_back("adjustInnovation"); }
};

// These lists also fix the order, since comparing two vectors compares them element by element.
const std::vector<std::string> setupHooks = {"setupProcessJacobian",      "setupProcessNoiseJacobian",
                                             "setupProcessNoise",         "setupMeasureJacobian",
                                             "setupMeasureNoiseJacobian", "setupMeasureNoise"};
const std::vector<std::string> processHooks = {"prepareProcess", "refreshProcessJacobian",
                                               "refreshProcessNoiseJacobian", "refreshProcessNoise", "predictState"};
const std::vector<std::string> measureHooks = {"prepareMeasure",      "refreshMeasureJacobian",
                                               "refreshMeasureNoiseJacobian", "refreshMeasureNoise",
                                               "predictMeasurement",  "adjustInnovation"};

// Takes the first list by value, so appending to it leaves the shared hook lists unchanged.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
} // namespace

TEST(KalmanFilter, ScalarStepMatchesTheTextbookInDoubleAndFloat)
{
  // x = 0, P = 1, A = 1, Q = 0.5, H = 1, R = 1, z = 2: prior P 1.5, gain 0.6,
  // posterior x 1.2 and P 0.6.
  LinearFilter<Filter> filter;
  // The first argument is the number of states, the second the size of the input and the fourth
  // the number of measurement components. The input size of 0 matches the empty vector passed to
  // timeUpdate.
  filter.setDimensions(1, 0, 1, 1, 1);
  filter.a = identity(1);
  filter.w = identity(1);
  filter.q = Filter::Matrix(1, 1, 0.5);
  filter.h = identity(1);
  filter.v = identity(1);
  filter.r = identity(1);
  filter.initialise(Filter::Vector(1), identity(1));
  filter.timeUpdate(Filter::Vector(0));
  EXPECT_DOUBLE_EQ(filter.getP()(1, 1), 1.5);
  // The gain is 1.5 / (1.5 + 1) = 0.6. It moves the state to 0 + 0.6 * 2 and leaves a variance of
  // (1 - 0.6) * 1.5.
  filter.measurementUpdate(Filter::Vector(1, 2.0));
  EXPECT_DOUBLE_EQ(filter.x(1), 1.2);
  EXPECT_DOUBLE_EQ(filter.getP()(1, 1), 0.6);

  using FloatFilter = Kalman::EKFilter<float, 1ul, false, true, false>;
  LinearFilter<FloatFilter> single;
  single.setDimensions(1, 0, 1, 1, 1);
  single.a = FloatFilter::Matrix(1, 1, 1.f);
  single.w = FloatFilter::Matrix(1, 1, 1.f);
  single.q = FloatFilter::Matrix(1, 1, 0.5f);
  single.h = FloatFilter::Matrix(1, 1, 1.f);
  single.v = FloatFilter::Matrix(1, 1, 1.f);
  single.r = FloatFilter::Matrix(1, 1, 1.f);
  single.initialise(FloatFilter::Vector(1), FloatFilter::Matrix(1, 1, 1.f));
  single.timeUpdate(FloatFilter::Vector(0));
  single.measurementUpdate(FloatFilter::Vector(1, 2.f));
  EXPECT_FLOAT_EQ(single.x(1), 1.2f);
}

TEST(KalmanFilter, ComponentsTakenOneAtATimeEqualTheJointUpdate)
{
  // Correlated prior, a measurement that mixes both states, different noises
  // and a noise Jacobian that scales them.
  LinearFilter<Filter> filter;
  filter.setDimensions(2, 0, 2, 2, 2);
  filter.a = identity(2);
  filter.w = identity(2);
  filter.q = Filter::Matrix(2, 2);
  filter.h = Filter::Matrix(2, 2);
  filter.h(1, 1) = 1.0;
  filter.h(1, 2) = 0.5;
  filter.h(2, 1) = 0.2;
  filter.h(2, 2) = 1.0;
  filter.v = identity(2);
  filter.v(2, 2) = 2.0;
  // The noise is diagonal, which is the condition for this test: components can be taken one after
  // another with the same result as together just when their noises are uncorrelated.
  filter.r = Filter::Matrix(2, 2);
  filter.r(1, 1) = 0.3;
  filter.r(2, 2) = 0.1; // effective 2^2 * 0.1 = 0.4
  Filter::Vector x0(2);
  x0(1) = 1.0;
  x0(2) = -1.0;
  Filter::Matrix p0(2, 2);
  p0(1, 1) = 2.0;
  p0(1, 2) = p0(2, 1) = 0.7;
  p0(2, 2) = 1.0;
  filter.initialise(x0, p0);
  // With A as identity and no process noise this step changes neither state nor covariance, so the
  // correction starts from x0 and p0.
  filter.timeUpdate(Filter::Vector(0));
  Filter::Vector z(2);
  z(1) = 3.0;
  z(2) = 0.5;
  filter.measurementUpdate(z);

  // The joint update: S = H P H' + diag(0.3, 0.4), K = P H' S^-1.
  const double h[2][2] = {{1.0, 0.5}, {0.2, 1.0}};
  const double p[2][2] = {{2.0, 0.7}, {0.7, 1.0}};
  // ph is P H', here (2.35, 1.1) and (1.2, 1.14). H is used transposed, hence h[j][k].
  double ph[2][2] = {}, s[2][2] = {};
  for(int i = 0; i < 2; ++i)
    for(int j = 0; j < 2; ++j)
      for(int k = 0; k < 2; ++k)
        ph[i][j] += p[i][k] * h[j][k];
  for(int i = 0; i < 2; ++i)
    for(int j = 0; j < 2; ++j)
      for(int k = 0; k < 2; ++k)
        s[i][j] += h[i][k] * ph[k][j];
  s[0][0] += 0.3;
  s[1][1] += 0.4;
  // With the noise added, S is (3.25, 1.67) and (1.67, 1.76), so the determinant is 2.9311 and the
  // inverse exists.
  const double det = s[0][0] * s[1][1] - s[0][1] * s[1][0];
  const double si[2][2] = {{s[1][1] / det, -s[0][1] / det}, {-s[1][0] / det, s[0][0] / det}};
  double k[2][2] = {};
  for(int i = 0; i < 2; ++i)
    for(int j = 0; j < 2; ++j)
      for(int m = 0; m < 2; ++m)
        k[i][j] += ph[i][m] * si[m][j];
  // Measurement minus H x0: 3 - 0.5 = 2.5 and 0.5 + 0.8 = 1.3. Both use the prior state, whereas a
  // component-wise update must allow for the correction already made by the first component.
  const double innovation[2] = {3.0 - (1.0 - 0.5), 0.5 - (0.2 - 1.0)};
  const double expectedX[2] = {1.0 + k[0][0] * innovation[0] + k[0][1] * innovation[1],
                               -1.0 + k[1][0] * innovation[0] + k[1][1] * innovation[1]};
  EXPECT_NEAR(filter.x(1), expectedX[0], 1e-12);
  EXPECT_NEAR(filter.x(2), expectedX[1], 1e-12);
  for(int i = 0; i < 2; ++i)
    for(int j = 0; j < 2; ++j)
    {
      // Forms P - K (P H')', which equals P - K H P because P is symmetric.
      double expectedP = p[i][j];
      for(int m = 0; m < 2; ++m)
        expectedP -= k[i][m] * ph[j][m];
      // The filter counts from 1 and the arrays here from 0. The two ways of calculating round
      // differently, hence a tolerance instead of equality.
      EXPECT_NEAR(filter.getP()(i + 1, j + 1), expectedP, 1e-12) << i << "," << j;
    }
}

TEST(KalmanFilter, HooksRunAtTheirTimes)
{
  RecordingFilter filter;
  // Setting the sizes calls no hook yet. The setup names appear in the list once the first update
  // runs.
  filter.setDimensions(2, 1, 2, 1, 1);
  filter.timeUpdate(Filter::Vector(1));
  EXPECT_EQ(filter.calls, concat(setupHooks, processHooks));

  // No size change: no setup, and the constant entries stay.
  filter.calls.clear();
  filter.measurementUpdate(Filter::Vector(1));
  filter.timeUpdate(Filter::Vector(1));
  EXPECT_EQ(filter.calls, concat(measureHooks, processHooks));
  EXPECT_EQ(filter.A(1, 1), 2.0);

  // A size change takes effect at the next update of either kind, with zeroed
  // matrices that the setup hooks fill again.
  filter.A(2, 2) = 5.0;
  filter.setDimensions(3, 1, 2, 2, 2);
  filter.calls.clear();
  // A measurement update comes first after this resize, which shows that setup does not depend on
  // a time update.
  filter.measurementUpdate(Filter::Vector(2));
  EXPECT_EQ(filter.calls, concat(setupHooks, measureHooks));
  EXPECT_EQ(filter.A(2, 2), 0.0);
  EXPECT_EQ(filter.A(1, 1), 2.0);
  EXPECT_EQ(filter.H.rows(), 2u);
  EXPECT_EQ(filter.H.cols(), 3u);

  // Without measurement components the correction does nothing at all.
  filter.setDimensions(2, 1, 2, 0, 0);
  // Lets the pending setup run first. The list is cleared afterwards, so any name found at the end
  // would come from the correction.
  filter.timeUpdate(Filter::Vector(1));
  filter.calls.clear();
  filter.measurementUpdate(Filter::Vector(0));
  EXPECT_TRUE(filter.calls.empty());
}

TEST(KalmanFilter, MisuseIsReportedAsKalmanError)
{
  RecordingFilter filter;
  EXPECT_THROW(filter.setDimensions(0, 0, 1, 1, 1), Kalman::KalmanError);
  EXPECT_THROW(filter.setDimensions(Kalman::maxDimension + 1, 0, 1, 1, 1), Kalman::KalmanError);
  EXPECT_THROW(filter.setDimensions(2, 0, 1, Kalman::maxDimension + 1, 1), Kalman::KalmanError);
  // From here the sizes are valid: 2 states, 1 input and 1 measurement component. Each call below
  // passes a vector or matrix that is one too large for its place.
  filter.setDimensions(2, 1, 2, 1, 1);
  EXPECT_THROW(filter.timeUpdate(Filter::Vector(2)), Kalman::KalmanError);
  EXPECT_THROW(filter.measurementUpdate(Filter::Vector(2)), Kalman::KalmanError);
  EXPECT_THROW(filter.initialise(Filter::Vector(3), identity(2)), Kalman::KalmanError);
  EXPECT_THROW(filter.initialise(Filter::Vector(2), identity(3)), Kalman::KalmanError);
  EXPECT_THROW(Filter::Vector(Kalman::maxDimension + 1), Kalman::KalmanError);
}

TEST(KalmanFilter, TheRangeCheckedVariantRejectsEveryIndexOutsideItsSize)
{
  LinearFilter<CheckedFilter> filter;
  filter.setDimensions(6, 1, 6, 2, 2);
  EXPECT_NO_THROW(filter.x(1));
  EXPECT_NO_THROW(filter.x(6));
  // 0 is invalid because counting starts at 1, and 7 is the first index beyond the six states.
  for(std::size_t index : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(100)})
    EXPECT_THROW(filter.x(index), Kalman::OutOfBoundError) << index;
  EXPECT_THROW(filter.getP()(0, 1), Kalman::OutOfBoundError);
  // The row is valid and the column is not, so both indices have to be checked.
  EXPECT_THROW(filter.getP()(6, 7), Kalman::OutOfBoundError);
  try
  {
    // The square brackets are checked like the parentheses. The exception is caught as
    // KalmanError, so code that handles the general error sees index errors too, and the message
    // must contain the index.
    filter.x[7] = 1.0;
    FAIL() << "no exception";
  }
  catch(const Kalman::KalmanError& error)
  {
    EXPECT_NE(std::string(error.what()).find("7"), std::string::npos) << error.what();
  }

  // Without checks, indices are 1-based as well.
  Filter::Vector v(3);
  v(1) = 1.0;
  v[3] = 3.0;
  // elem counts from 0, unlike the two operators, so elem(0) is the entry written as v(1).
  EXPECT_EQ(v.elem(0), 1.0);
  EXPECT_EQ(v.elem(2), 3.0);
}

TEST(KalmanFilter, NonFiniteMeasurementComponentsAreSkipped)
{
  LinearFilter<Filter> filter;
  filter.setDimensions(2, 0, 2, 2, 2);
  filter.a = identity(2);
  filter.w = identity(2);
  filter.q = identity(2);
  filter.h = identity(2);
  filter.v = identity(2);
  filter.r = identity(2);
  filter.initialise(Filter::Vector(2), identity(2));
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Filter::Vector z(2);
  z(1) = inf;
  z(2) = nan;
  filter.timeUpdate(Filter::Vector(0));
  // A copy, so that the covariance after the update can be compared with the one before. The time
  // update has raised both variances to 1 + 1 = 2.
  const Filter::Matrix prior = filter.getP();
  filter.measurementUpdate(z);
  EXPECT_EQ(filter.x(1), 0.0);
  EXPECT_EQ(filter.x(2), 0.0);
  EXPECT_EQ(filter.getP()(1, 1), prior(1, 1));

  // The finite component is still used.
  z(2) = 3.0;
  // z(1) is still infinite and must not affect the second component. The skipped update left the
  // variance at 2, so the gain is 2 / (2 + 1) and the state becomes 2.
  filter.measurementUpdate(z);
  EXPECT_EQ(filter.x(1), 0.0);
  EXPECT_NEAR(filter.x(2), 3.0 * 2.0 / 3.0, 1e-12);

  // Zero measurement noise and zero variance: no division by zero.
  filter.r = Filter::Matrix(2, 2);
  filter.setDimensions(2, 0, 2, 2, 2);
  // A covariance of zero means that the state is taken as certain, and no time update follows to
  // raise it. The measurement of 1 must then leave x at 0; a quotient of 0 / 0 would give NaN and
  // fail the comparison.
  filter.initialise(Filter::Vector(2), Filter::Matrix(2, 2));
  z(1) = 1.0;
  filter.measurementUpdate(z);
  EXPECT_EQ(filter.x(1), 0.0);
}
