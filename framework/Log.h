#pragma once

#include "framework/FastOutStream.h"

#include <string>

/**
 * A named text log. Lines are written with the stream operators and ended with
 * std::endl, which hands the line (with its "\n") to the program's LogProcess
 * under this log's name:
 *
 *   Log log("GroundContactDetector");
 *   log << "contact " << left << " " << 0.25 << std::endl;
 *
 * A line longer than the buffer is cut (it still ends with "\n"). Text after the
 * last end of line is dropped when the Log is destroyed. A Log is written by one
 * thread only.
 */
class Log : public FastOutStream
{
public:
  static constexpr std::size_t bufferSize = 10240;

  explicit Log(const std::string& name);
  /** A copy has the same name and pending text, in its own buffer. */
  Log(const Log& other);
  Log& operator=(const Log& other);
  ~Log() override;

  /** Hands the pending text to the LogProcess (dropped when there is none) and rewinds. */
  void flush() override;

  const std::string& getName() const { return name; }

private:
  std::string name;
  char buffer[bufferSize];
};
