#pragma once

#include <map>
#include <string>

/**
 * Tries random values of a behaviour's numeric parameters during real games
 * and records how each try turned out. Switched on by the file
 * "exploration.log" in the working directory: only when it exists at init are
 * values drawn at random and result lines appended to it; otherwise every
 * parameter keeps its mean and nothing is written (the file is never created).
 *
 * Protocol of a user: init once, getValue whenever the parameter is needed
 * (the same value until the next logResults), logResults once per finished
 * trial with its outcome; then every parameter gets a fresh value.
 *
 * Values are drawn from the C library's rand, one sequence per program, which
 * every construction reseeds with the calendar time in seconds.
 */
class ParameterExploration
{
public:
  struct Parameter
  {
    double mean = 0.0;
    double range = 0.0;
    double value = 0.0; // the value in use, in [mean - range, mean + range]
  };

  ParameterExploration();
  ParameterExploration(const ParameterExploration&) = delete;
  ParameterExploration& operator=(const ParameterExploration&) = delete;

  /** Names the exploration (first word of its log lines) and looks for "exploration.log", once. */
  void init(const std::string& name);

  /**
   * The value of a parameter: the mean while exploration is off; otherwise the
   * stored value, drawn from this mean and range on the first request (later
   * means and ranges are ignored).
   */
  double getValue(const std::string& parameterName, double mean, double range);

  /**
   * Appends one line to "exploration.log": the name, each parameter's name and
   * value in name order, "  result " and the given values; then draws new
   * values. Does nothing unless initialised with the file present.
   */
  void logResults(const double* values, int count);
  void logResult(const double* value) { logResults(value, 1); }
  void logResult(double value) { logResult(&value); }

  bool enabled = false;
  std::string name;
  bool logFileExists = false;
  std::map<std::string, Parameter, std::less<>> parameters; // byte-wise name order

  static constexpr const char* logFileName = "exploration.log";

private:
  /** Uniform in [mean - range, mean + range]. */
  static double draw(double mean, double range);
};
