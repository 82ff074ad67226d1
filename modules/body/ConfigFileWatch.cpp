/*
 * Decides from stat() metadata whether a configuration file has to be read again. check() takes a
 * signature, mayHaveChanged() compares it with the stored one, and remember() stores it after the
 * read; setConfigName() changes the path and starts over.
 */
#include "modules/body/ConfigFileWatch.h"

#include <cstdio>
#include <sys/stat.h>

#include "framework/Controller.h"

namespace
{
bool operator==(const timespec& a, const timespec& b)
{
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

double seconds(const timespec& t)
{
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
} // namespace

void ConfigFileWatch::setConfigName(const char* configName)
{
  std::snprintf(path, sizeof(path), "%s/%s.cfg", Controller::filePath("config").c_str(), configName);
  known = false;
}

ConfigFileWatch::Signature ConfigFileWatch::check() const
{
  Signature signature;
  // Taken before the stat: a modification time at or after it can only be
  // an edit that raced with us.
  clock_gettime(CLOCK_REALTIME, &signature.checked);
  struct stat status;
  // When stat() fails for whatever reason, exists stays false and the file fields stay zero, so an
  // unreachable file looks like a missing one.
  if(::stat(path, &status) == 0)
  {
    signature.exists = true;
    signature.device = status.st_dev;
    signature.inode = status.st_ino;
    signature.size = status.st_size;
    signature.modified = status.st_mtim;
  }
  return signature;
}

bool ConfigFileWatch::mayHaveChanged(const Signature& current) const
{
  if(!known || !settled)
    return true;
  if(current.exists != last.exists)
    return true;
  // Missing before and still missing: there is nothing new to read, and the other fields need no
  // comparison.
  if(!current.exists)
    return false;
  return !(current.device == last.device && current.inode == last.inode && current.size == last.size &&
           current.modified == last.modified);
}

void ConfigFileWatch::remember(const Signature& signature)
{
  last = signature;
  known = true;
  // For a check at 10.0 s, a file modified at 8.5 s is unsettled and one modified at 8.0 s is
  // settled. A modification time in the future gives a negative age and stays unsettled.
  settled = !signature.exists || seconds(signature.checked) - seconds(signature.modified) >= settleTime;
}
