/*
 * Lets a program drive the CMA-ES through text lines. parseOptions turns the command line into a
 * population size, a start point and step sizes, and serve builds one Session from them and
 * answers line by line until the input ends. Within the session the wrapper holds the search
 * state: ask reads the candidates, tell hands over their costs and advances the search. best is
 * refused until the first tell has gone through.
 */
#include "tools/paramopt/AskTell.h"

#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "tools/paramopt/CmaesWrapper.h"

namespace asktell
{
namespace
{
// Accepts the text only when strtod consumed all of it, so "0.5" passes and "0.5x" or an empty
// argument does not.
bool parseNumber(const std::string& text, double& value)
{
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

void printVector(std::ostream& out, const double* x, int d)
{
  for(int j = 0; j < d; ++j)
    out << (j ? " " : "") << x[j];
}
} // namespace

bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error)
{
  // Points to the list that the following numbers join. It is null at first and after --lambda, so
  // a stray number there is an error rather than a start value.
  std::vector<double>* list = nullptr;
  for(std::size_t i = 0; i < args.size(); ++i)
  {
    double value = 0.0;
    if(args[i] == "--lambda")
    {
      if(i + 1 >= args.size() || !parseNumber(args[++i], value) || value < 2.0 || value > 1000.0 ||
         value != double(int(value)))
      {
        error = "--lambda needs a whole number from 2 to 1000";
        return false;
      }
      options.lambda = int(value);
      list = nullptr;
    }
    else if(args[i] == "--start")
      list = &options.start;
    else if(args[i] == "--steps")
      list = &options.steps;
    else if(list && parseNumber(args[i], value))
      list->push_back(value);
    else
    {
      error = "unexpected \"" + args[i] + "\"";
      return false;
    }
  }
  if(options.lambda < 2)
  {
    error = "--lambda is needed";
    return false;
  }
  if(options.start.empty() || options.start.size() != options.steps.size())
  {
    error = "--start and --steps need as many numbers, at least one";
    return false;
  }
  // Written as a negated comparison so that NaN is refused as well.
  for(const double step : options.steps)
    if(!(step > 0.0))
    {
      error = "every step must be positive";
      return false;
    }
  return true;
}

Session::Session(const Options& options)
  : d(int(options.start.size())), lambda(options.lambda), cmaes(std::make_unique<CmaesWrapper>())
{
  cmaes->init(d, lambda, options.start.data(), options.steps.data());
}

Session::~Session() = default;

std::string Session::handle(const std::string& line)
{
  std::istringstream words(line);
  std::string command;
  words >> command;
  std::ostringstream out;
  out.precision(17);
  if(command == "ask")
    for(int i = 0; i < lambda; ++i)
    {
      printVector(out, cmaes->getCandidate(i), d);
      out << "\n";
    }
  else if(command == "tell")
    return tell(words);
  else if(command == "best")
  {
    if(!told)
      return "error: no costs told yet\n";
    out << cmaes->getBestFitness() << " ";
    printVector(out, cmaes->getBestParameters(), d);
    out << "\n";
  }
  else if(command == "mean")
  {
    printVector(out, cmaes->getMean(), d);
    out << "\n";
  }
  else if(!command.empty())
    return "error: unknown command \"" + command + "\"\n";
  return out.str();
}

// Checks the words and their count before touching the optimiser, so a refused line leaves the
// population and its costs as they were.
std::string Session::tell(std::istream& words)
{
  std::vector<double> costs;
  for(std::string word; words >> word;)
  {
    double cost = 0.0;
    if(!parseNumber(word, cost))
      return "error: \"" + word + "\" is no cost\n";
    costs.push_back(cost);
  }
  if(int(costs.size()) != lambda)
    return "error: tell needs " + std::to_string(lambda) + " costs\n";
  for(int i = 0; i < lambda; ++i)
    cmaes->setCandidateFitness(i, costs[std::size_t(i)]);
  cmaes->update();
  told = true;
  std::ostringstream out;
  out.precision(17);
  out << "generation " << cmaes->getGeneration() << " best " << cmaes->getBestFitness() << "\n";
  return out.str();
}

int serve(const Options& options, std::istream& in, std::ostream& out)
{
  Session session(options);
  // Each answer is flushed at once, since a driver that waits for it before sending the next line
  // would otherwise stall both sides.
  for(std::string line; std::getline(in, line);)
    out << session.handle(line) << std::flush;
  return 0;
}
} // namespace asktell
