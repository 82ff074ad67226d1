#pragma once

#include <streambuf>

class Log;

/**
 * Lets a standard output stream deliver into the log process under the name of
 * a Log: std::ostream out(&buffer); out << ... << std::flush;
 * Pending text goes to the LogProcess on sync, when the put area is full, and
 * at destruction.
 */
class LogStreamBuffer : public std::streambuf
{
public:
  static constexpr std::size_t bufferSize = 10240;

  explicit LogStreamBuffer(Log* owner);
  ~LogStreamBuffer() override;

  LogStreamBuffer(const LogStreamBuffer&) = delete;
  LogStreamBuffer& operator=(const LogStreamBuffer&) = delete;

protected:
  int sync() override;
  int_type overflow(int_type c) override;

private:
  void handOn();

  Log* owner;
  char* area;
};
