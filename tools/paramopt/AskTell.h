#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class CmaesWrapper;

// A line protocol over the CMA-ES, for a driver in another language that
// measures a whole population at once (say, trials run side by side):
//   "ask"             -> lambda lines, one candidate each ("x1 ... xd")
//   "tell c1 ... cL"  -> "generation G best F": the costs (lower is better)
//                        of the population last handed out, in its order
//   "best"            -> "F x1 ... xd", the best candidate told so far
//   "mean"            -> "x1 ... xd", the distribution's mean (the start
//                        point before the first tell)
// Every other line, or a tell with the wrong number of costs, is answered
// "error: ..." and changes nothing. Numbers are printed with 17 digits so
// that a candidate read back is exactly the one measured.
namespace asktell
{
struct Options
{
  int lambda = 0;                   // the population size, at least 2
  std::vector<double> start, steps; // the same length, the dimension
};

// Reads "--lambda L --start x1 .. xd --steps s1 .. sd"; false with a reason
// in `error` for anything else.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

class Session
{
public:
  explicit Session(const Options& options);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The answer to one line (without its line break), ending in a line break;
  // empty for an empty line.
  std::string handle(const std::string& line);

private:
  std::string tell(std::istream& words);

  int d;
  int lambda;
  bool told = false;
  std::unique_ptr<CmaesWrapper> cmaes;
};

// Answers the lines of `in` until its end; the return value is the program's
// exit status.
int serve(const Options& options, std::istream& in, std::ostream& out);
} // namespace asktell
