/*
 * Collects text in the object's own buffer and, on flush, passes it with the log's name to the
 * process-wide sink.
 */
#include "framework/Log.h"

#include "framework/LogProcess.h"

Log::Log(const std::string& name) : FastOutStream(buffer, bufferSize), name(name) {}

Log::Log(const Log& other) : FastOutStream(buffer, bufferSize), name(other.name)
{
  *this = other;
}

Log& Log::operator=(const Log& other)
{
  // Self-assignment would rewind first and then copy zero characters, losing the pending text.
  if(this != &other)
  {
    name = other.name;
    // Same pending text and precision as the original, in this object's buffer.
    rewind();
    append(other.data(), other.length());
    setPrecision(other.getPrecision());
  }
  return *this;
}

Log::~Log() = default;

void Log::flush()
{
  if(LogProcess* logProcess = LogProcess::instance())
    logProcess->write(name, data(), static_cast<int>(length()));
  rewind();
}
