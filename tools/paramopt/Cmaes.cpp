/*
 * Minimises a cost over real vectors with the CMA-ES: it samples candidates from a normal
 * distribution and shifts and reshapes that distribution towards the cheaper ones. cmaes_init must
 * come first; then cmaes_SamplePopulation and cmaes_UpdateDistribution alternate, with costs in
 * the order of the rows sampled. cmaes_t carries everything between calls: mean, overall step size
 * sigma, covariance C, its decomposition into axes B and lengths D, and two evolution paths. The
 * distribution can be appended to a file and loaded back into a state of the same dimension.
 */
#include "tools/paramopt/Cmaes.h"

#include "framework/Logging.h"

#include "tools/xnes/Matrix.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>

namespace
{
constexpr double defaultStepSize = 0.3;
const char* const resumeTag = "resume";

std::uint64_t clockSeed()
{
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::uint64_t(wall) ^ (std::uint64_t(ticks) << 7) ^ (std::uint64_t(std::clock()) << 32);
}

// Derives the learning rates from the dimension and lambda. For lambda 4, mu is 2, the raw weights
// 0.916 and 0.223 become 0.804 and 0.196, and mueff is 1 / 0.685 = 1.46, the number of equally
// weighted parents these are worth.
void setStrategyParameters(cmaes_t& s)
{
  const double n = s.dim;
  s.mu = s.lambda / 2;
  s.weights.resize(s.mu);
  for(int i = 0; i < s.mu; ++i)
    s.weights[i] = std::log(s.mu + 0.5) - std::log(i + 1.0);
  const double sum = std::accumulate(s.weights.begin(), s.weights.end(), 0.0);
  double sumSquares = 0.0;
  for(double& w : s.weights)
  {
    w /= sum;
    sumSquares += w * w;
  }
  s.mueff = 1.0 / sumSquares;
  s.cc = (4.0 + s.mueff / n) / (n + 4.0 + 2.0 * s.mueff / n);
  s.cs = (s.mueff + 2.0) / (n + s.mueff + 5.0);
  s.c1 = 2.0 / ((n + 1.3) * (n + 1.3) + s.mueff);
  // Capped so that c1 + cmu stays at most 1 and the old covariance never gets a negative weight.
  s.cmu = std::min(1.0 - s.c1, 2.0 * (s.mueff - 2.0 + 1.0 / s.mueff) / ((n + 2.0) * (n + 2.0) + s.mueff));
  s.damps = 1.0 + 2.0 * std::max(0.0, std::sqrt((s.mueff - 1.0) / (n + 1.0)) - 1.0) + s.cs;
  // Approximates the mean length of a standard normal vector in n dimensions, 0.798 for n = 1; the
  // step-size path is measured against it.
  s.chiN = std::sqrt(n) * (1.0 - 1.0 / (4.0 * n) + 1.0 / (21.0 * n * n));
}

void updateStdDev(cmaes_t& s)
{
  for(int i = 0; i < s.dim; ++i)
    s.stddev[i] = s.sigma * std::sqrt(s.C[i * s.dim + i]);
}

// B and D from C; C is symmetrised first so rounding cannot drift it apart.
void decompose(cmaes_t& s)
{
  const int n = s.dim;
  xnes::Matrix c(n, n);
  for(int i = 0; i < n; ++i)
    for(int j = 0; j <= i; ++j)
    {
      const double v = 0.5 * (s.C[i * n + j] + s.C[j * n + i]);
      c(i, j) = c(j, i) = v;
      s.C[i * n + j] = s.C[j * n + i] = v;
    }
  xnes::Matrix Q, eigenvalues;
  c.eig(Q, eigenvalues);
  for(int i = 0; i < n; ++i)
  {
    // A covariance that lost definiteness to rounding keeps a tiny positive axis.
    s.D[i] = std::sqrt(std::max(eigenvalues[i], 1e-300));
    for(int j = 0; j < n; ++j)
      s.B[j * n + i] = Q(j, i);
  }
  s.eigenGeneration = s.generation;
}

// B D^-1 B^T v: the step measured in the isotropic coordinates of C.
std::vector<double> whiten(const cmaes_t& s, const std::vector<double>& v)
{
  const int n = s.dim;
  std::vector<double> t(n, 0.0), out(n, 0.0);
  // First into axis coordinates, divided by the axis lengths, then back. D cannot be 0 here
  // because decompose keeps eigenvalues at 1e-300 or more.
  for(int i = 0; i < n; ++i)
  {
    double sum = 0.0;
    for(int j = 0; j < n; ++j)
      sum += s.B[j * n + i] * v[j];
    t[i] = sum / s.D[i];
  }
  for(int i = 0; i < n; ++i)
  {
    double sum = 0.0;
    for(int j = 0; j < n; ++j)
      sum += s.B[i * n + j] * t[j];
    out[i] = sum;
  }
  return out;
}

// Sorts NaN after every number and treats two NaNs as equal, which keeps the ordering valid for
// the sort. Costs 3, NaN, 1 rank as 1, 3, NaN.
bool costLess(double a, double b)
{
  if(std::isnan(a))
    return false;
  return std::isnan(b) || a < b;
}
} // namespace

double* cmaes_init(cmaes_t* state, int dim, const double* start, const double* stddev, std::uint64_t seed,
                   int lambda, const char* parameterFile)
{
  cmaes_t& s = *state;
  if(parameterFile && std::strcmp(parameterFile, "non") != 0)
    logging::error("cmaes: parameter file \"%s\" ignored, only \"non\" is supported\n", parameterFile);
  const int n = std::max(dim, 1);
  s.dim = n;
  s.lambda = lambda > 1 ? lambda : 4 + int(std::floor(3.0 * std::log(double(n))));
  setStrategyParameters(s);

  s.xmean.assign(n, 0.0);
  if(start)
    std::copy(start, start + n, s.xmean.begin());
  s.xold = s.xmean;
  double largest = 0.0;
  for(int i = 0; i < n; ++i)
    largest = std::max(largest, stddev ? std::fabs(stddev[i]) : defaultStepSize);
  // sigma takes the largest step and C the squared ratios to it: steps 0.5 and 0.1 give sigma 0.5
  // and a diagonal of 1 and 0.04, so sigma times its root restores both.
  s.sigma = largest > 0.0 ? largest : defaultStepSize;
  s.C.assign(std::size_t(n) * n, 0.0);
  for(int i = 0; i < n; ++i)
  {
    // A step of 0 becomes a tiny ratio, which all but freezes that coordinate and keeps C positive
    // definite.
    const double relative = stddev && stddev[i] != 0.0 ? std::fabs(stddev[i]) / s.sigma : (stddev ? 1e-10 : 1.0);
    s.C[i * n + i] = relative * relative;
  }
  s.pc.assign(n, 0.0);
  s.ps.assign(n, 0.0);
  s.B.assign(std::size_t(n) * n, 0.0);
  s.D.assign(n, 1.0);
  s.stddev.assign(n, 0.0);
  s.generation = 0;
  decompose(s);
  updateStdDev(s);

  s.costs.assign(s.lambda, 0.0);
  s.z.assign(s.lambda, std::vector<double>(n, 0.0));
  s.population.assign(s.lambda, std::vector<double>(n, 0.0));
  s.rows.resize(s.lambda);
  // The rows point into the population's own vectors, so those may be overwritten but not resized
  // while the rows are in use.
  for(int k = 0; k < s.lambda; ++k)
    s.rows[k] = s.population[k].data();
  s.xbestever = s.xmean;
  s.fbestever = std::numeric_limits<double>::max();
  s.evals = 0;
  s.generator.seed(seed != 0 ? seed : clockSeed());
  // Drops a value the distribution may have held over from an earlier run, so that equal seeds
  // give equal samples.
  s.normal.reset();
  s.initialised = true;
  return s.costs.data();
}

// Each candidate is xmean + sigma B D z with z standard normal. The previous population is
// overwritten, so its update has to come first.
double* const* cmaes_SamplePopulation(cmaes_t* state)
{
  cmaes_t& s = *state;
  const int n = s.dim;
  std::vector<double> scaled(n);
  for(int k = 0; k < s.lambda; ++k)
  {
    for(int i = 0; i < n; ++i)
    {
      s.z[k][i] = s.normal(s.generator);
      scaled[i] = s.D[i] * s.z[k][i];
    }
    for(int i = 0; i < n; ++i)
    {
      double sum = 0.0;
      for(int j = 0; j < n; ++j)
        sum += s.B[i * n + j] * scaled[j];
      s.population[k][i] = s.xmean[i] + s.sigma * sum;
    }
  }
  return s.rows.data();
}

const double* cmaes_UpdateDistribution(cmaes_t* state, const double* costs)
{
  cmaes_t& s = *state;
  const int n = s.dim;
  std::vector<int> order(s.lambda);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [costs](int a, int b) { return costLess(costs[a], costs[b]); });
  if(costLess(costs[order[0]], s.fbestever))
  {
    s.fbestever = costs[order[0]];
    s.xbestever = s.population[order[0]];
  }
  s.evals += s.lambda;
  // Counted before hsig is computed: with 0 generations its correction 1 - (1 - cs)^0 would be 0
  // and the division would fail.
  ++s.generation;

  s.xold = s.xmean;
  for(int i = 0; i < n; ++i)
  {
    double sum = 0.0;
    for(int k = 0; k < s.mu; ++k)
      sum += s.weights[k] * s.population[order[k]][i];
    s.xmean[i] = sum;
  }
  std::vector<double> step(n);
  // Uses the sigma the population was drawn with, as do the y vectors below, so sigma must not
  // change before both are done.
  for(int i = 0; i < n; ++i)
    step[i] = (s.xmean[i] - s.xold[i]) / s.sigma;

  const std::vector<double> white = whiten(s, step);
  const double psFactor = std::sqrt(s.cs * (2.0 - s.cs) * s.mueff);
  double psNorm2 = 0.0;
  for(int i = 0; i < n; ++i)
  {
    s.ps[i] = (1.0 - s.cs) * s.ps[i] + psFactor * white[i];
    psNorm2 += s.ps[i] * s.ps[i];
  }
  const double psNorm = std::sqrt(psNorm2);
  // Stall the rank-one path while the step-size path is long: sigma is about
  // to grow and the step would overstate the covariance.
  const double hsig = psNorm / std::sqrt(1.0 - std::pow(1.0 - s.cs, 2.0 * s.generation)) / s.chiN <
                              1.4 + 2.0 / (n + 1.0)
                          ? 1.0
                          : 0.0;
  const double pcFactor = hsig * std::sqrt(s.cc * (2.0 - s.cc) * s.mueff);
  for(int i = 0; i < n; ++i)
    s.pc[i] = (1.0 - s.cc) * s.pc[i] + pcFactor * step[i];

  // With hsig 1 the three weights add up to 1. With hsig 0 the old covariance gets a little more,
  // making up for the step that pc missed.
  const double keep = 1.0 - s.c1 - s.cmu + (1.0 - hsig) * s.c1 * s.cc * (2.0 - s.cc);
  std::vector<double> y(std::size_t(s.mu) * n);
  for(int k = 0; k < s.mu; ++k)
    for(int i = 0; i < n; ++i)
      y[k * n + i] = (s.population[order[k]][i] - s.xold[i]) / s.sigma;
  for(int i = 0; i < n; ++i)
    for(int j = 0; j <= i; ++j)
    {
      double rankMu = 0.0;
      for(int k = 0; k < s.mu; ++k)
        rankMu += s.weights[k] * y[k * n + i] * y[k * n + j];
      const double v = keep * s.C[i * n + j] + s.c1 * s.pc[i] * s.pc[j] + s.cmu * rankMu;
      s.C[i * n + j] = s.C[j * n + i] = v;
    }

  // A path longer than chiN enlarges the steps and a shorter one shrinks them; the cap limits
  // growth to a factor e per generation.
  s.sigma *= std::exp(std::min(1.0, (s.cs / s.damps) * (psNorm / s.chiN - 1.0)));
  // The O(d^3) decomposition is refreshed only as often as C can change much.
  const double interval = 1.0 / ((s.c1 + s.cmu) * n * 10.0);
  // With c1 + cmu = 0.0008 and n = 100 the interval is 1.25, so every second generation
  // decomposes. Between these, sampling uses slightly older axes.
  if(s.generation - s.eigenGeneration >= interval)
    decompose(s);
  updateStdDev(s);
  return s.xmean.data();
}

double cmaes_Get(const cmaes_t* state, const char* key)
{
  const cmaes_t& s = *state;
  if(std::strcmp(key, "fbestever") == 0)
    return s.fbestever;
  if(std::strcmp(key, "evals") == 0)
    return double(s.evals);
  if(std::strcmp(key, "generation") == 0)
    return s.generation;
  if(std::strcmp(key, "lambda") == 0)
    return s.lambda;
  if(std::strcmp(key, "dim") == 0)
    return s.dim;
  if(std::strcmp(key, "sigma") == 0)
    return s.sigma;
  logging::error("cmaes_Get: unknown key \"%s\"\n", key);
  return 0.0;
}

const double* cmaes_GetPtr(const cmaes_t* state, const char* key)
{
  const cmaes_t& s = *state;
  if(std::strcmp(key, "xbestever") == 0)
    return s.xbestever.data();
  if(std::strcmp(key, "xmean") == 0)
    return s.xmean.data();
  if(std::strcmp(key, "stddev") == 0)
    return s.stddev.data();
  logging::error("cmaes_GetPtr: unknown key \"%s\"\n", key);
  return nullptr;
}

bool cmaes_WriteToFile(const cmaes_t* state, const char* key, const char* path)
{
  const cmaes_t& s = *state;
  if(std::strcmp(key, resumeTag) != 0)
  {
    logging::error("cmaes_WriteToFile: unknown key \"%s\"\n", key);
    return false;
  }
  // Appending keeps earlier records; cmaes_resume_distribution reads the last one.
  std::ofstream out(path, std::ios::app);
  if(!out)
  {
    logging::error("cmaes_WriteToFile: cannot open \"%s\" for appending\n", path);
    return false;
  }
  out.precision(17);
  out << resumeTag << ' ' << s.dim << '\n' << "xmean";
  for(double v : s.xmean)
    out << ' ' << v;
  out << "\npc";
  for(double v : s.pc)
    out << ' ' << v;
  out << "\nps";
  for(double v : s.ps)
    out << ' ' << v;
  out << "\nsigma " << s.sigma << "\nC";
  for(int i = 0; i < s.dim; ++i)
    for(int j = 0; j <= i; ++j)
      out << ' ' << s.C[i * s.dim + j];
  out << '\n';
  // Flushed before the check, since a full disk may show only when the buffer is written.
  out.flush();
  if(!out)
  {
    logging::error("cmaes_WriteToFile: writing \"%s\" failed\n", path);
    return false;
  }
  return true;
}

namespace
{
bool readNamed(std::istream& in, const char* name, std::vector<double>& values, std::size_t count)
{
  std::string word;
  if(!(in >> word) || word != name)
    return false;
  values.resize(count);
  for(double& v : values)
    if(!(in >> v) || !std::isfinite(v))
      return false;
  return true;
}
} // namespace

bool cmaes_resume_distribution(cmaes_t* state, const char* path)
{
  cmaes_t& s = *state;
  std::ifstream file(path);
  if(!file)
  {
    logging::error("cmaes_resume_distribution: cannot open \"%s\"\n", path);
    return false;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  std::size_t at = std::string::npos;
  // Finds the last tag that starts a line, which begins the newest record.
  for(std::size_t p = text.find(resumeTag); p != std::string::npos; p = text.find(resumeTag, p + 1))
    if(p == 0 || text[p - 1] == '\n')
      at = p;
  if(at == std::string::npos)
  {
    logging::error("cmaes_resume_distribution: no resume record in \"%s\"\n", path);
    return false;
  }
  std::istringstream in(text.substr(at + std::strlen(resumeTag)));
  long dim = 0;
  if(!(in >> dim) || dim != s.dim)
  {
    logging::error("cmaes_resume_distribution: record in \"%s\" has dimension %ld, expected %d\n", path, dim,
                 s.dim);
    return false;
  }
  const std::size_t n = std::size_t(s.dim);
  // Read into locals first, so a malformed record leaves the state untouched.
  std::vector<double> xmean, pc, ps, sigma, lower;
  if(!readNamed(in, "xmean", xmean, n) || !readNamed(in, "pc", pc, n) || !readNamed(in, "ps", ps, n) ||
     !readNamed(in, "sigma", sigma, 1) || !readNamed(in, "C", lower, n * (n + 1) / 2) || sigma[0] <= 0.0)
  {
    logging::error("cmaes_resume_distribution: incomplete or malformed resume record in \"%s\"\n", path);
    return false;
  }
  s.xmean = xmean;
  s.xold = xmean;
  s.pc = pc;
  s.ps = ps;
  s.sigma = sigma[0];
  std::size_t k = 0;
  for(std::size_t i = 0; i < n; ++i)
    for(std::size_t j = 0; j <= i; ++j, ++k)
      s.C[i * n + j] = s.C[j * n + i] = lower[k];
  // B and D still belong to the old C until this runs. Generation count, best candidate and random
  // generator are not in the record and keep their values.
  decompose(s);
  updateStdDev(s);
  return true;
}

void cmaes_exit(cmaes_t* state)
{
  cmaes_t& s = *state;
  // Frees the vectors, so pointers obtained from the other calls are no longer valid.
  s = cmaes_t();
}
