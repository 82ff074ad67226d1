/*
 * Gets the descriptor from open, whose flags refuse a symbolic link, then wraps it in a stdio
 * stream.
 */
#include "tools/files/TraceFile.h"

#include <fcntl.h>
#include <unistd.h>

std::FILE* openTraceFile(const char* path, bool append)
{
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path, flags, 0644);
  if(fd < 0)
    return nullptr;
  std::FILE* file = ::fdopen(fd, append ? "a" : "w");
  // A failed fdopen leaves fd open.
  if(!file)
    ::close(fd);
  return file;
}
