/*
 * Collects stream output in one heap buffer and passes it on in blocks under the owner's name;
 * sync, overflow and destruction all go through handOn.
 */
#include "framework/LogStreamBuffer.h"

#include "framework/Log.h"
#include "framework/LogProcess.h"

LogStreamBuffer::LogStreamBuffer(Log* owner) : owner(owner), area(new char[bufferSize])
{
  setp(area, area + bufferSize);
}

LogStreamBuffer::~LogStreamBuffer()
{
  handOn();
  delete[] area;
}

void LogStreamBuffer::handOn()
{
  const std::ptrdiff_t pending = pptr() - pbase();
  if(pending > 0 && owner)
    if(LogProcess* logProcess = LogProcess::instance())
      logProcess->write(owner->getName(), pbase(), static_cast<int>(pending));
  // Text without an owner or log process is discarded here too, so overflow finds room again.
  setp(area, area + bufferSize);
}

int LogStreamBuffer::sync()
{
  handOn();
  return 0;
}

LogStreamBuffer::int_type LogStreamBuffer::overflow(int_type c)
{
  handOn();
  if(!traits_type::eq_int_type(c, traits_type::eof()) && pptr() < epptr())
  {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return 0;
}
