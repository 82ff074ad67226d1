#include "modules/behavior2/ParameterExploration.h"

#include "framework/Controller.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

ParameterExploration::ParameterExploration()
{
  std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void ParameterExploration::init(const std::string& explorationName)
{
  name = explorationName;
  enabled = true;
  if(std::FILE* file = std::fopen(Controller::filePath(logFileName).c_str(), "r"))
  {
    logFileExists = true;
    std::fclose(file);
  }
  else
    logFileExists = false;
}

double ParameterExploration::draw(double mean, double range)
{
  // 2147483647 is the largest result of rand in the C library this runs on.
  return mean + range * (2.0 * std::rand() / 2147483647.0 - 1.0);
}

double ParameterExploration::getValue(const std::string& parameterName, double mean, double range)
{
  if(!logFileExists)
    return mean;
  const auto found = parameters.find(parameterName);
  if(found != parameters.end())
    return found->second.value;
  Parameter& parameter = parameters[parameterName];
  parameter.mean = mean;
  parameter.range = range;
  parameter.value = draw(mean, range);
  return parameter.value;
}

namespace
{
void appendNumber(std::string& line, double value)
{
  char text[32];
  std::snprintf(text, sizeof(text), " %g", value); // as a stream writes a double by default
  line += text;
}
}

void ParameterExploration::logResults(const double* values, int count)
{
  if(!enabled || !logFileExists)
    return;
  std::string line = name;
  for(const auto& entry : parameters)
  {
    line += ' ';
    line += entry.first;
    appendNumber(line, entry.second.value);
  }
  line += "  result ";
  for(int i = 0; i < count; ++i)
    appendNumber(line, values[i]);
  line += '\n';

  // Appended only to the file that was there at the start: a log removed in
  // the meantime is not created again. One write per line, so lines of
  // several explorations never interleave.
  const int fd = ::open(Controller::filePath(logFileName).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if(fd >= 0)
  {
    const ssize_t written = ::write(fd, line.data(), line.size());
    static_cast<void>(written); // a full disk loses the line; the game goes on
    ::close(fd);
  }

  for(auto& entry : parameters)
    entry.second.value = draw(entry.second.mean, entry.second.range);
}
