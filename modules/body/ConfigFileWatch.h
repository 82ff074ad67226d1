#pragma once

#include <ctime>
#include <sys/types.h>

// Tells whether a configuration file may have changed since it was last read,
// from its metadata alone, so that a file that is re-read every cycle costs a
// stat() instead of a parse while nobody edits it.
//
//   Signature before = watch.check();      // stat
//   if(watch.mayHaveChanged(before)) { read the file; watch.remember(before); }
//
// The signature taken before the read is the one remembered: an edit that
// lands while the file is read (or our own write-back of added defaults)
// shows as a change next time. File times are coarse (a clock tick, up to
// seconds on some file systems), so a file modified less than `settleTime`
// before it was read is not trusted and is read again until it has settled.
class ConfigFileWatch
{
public:
  static constexpr double settleTime = 2.0; // s

  struct Signature
  {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec checked{}; // wall clock when the signature was taken
  };

  // "config/<configName>.cfg"; forgets what was remembered. Names longer than
  // the buffer are cut, which only makes the watch see a missing file.
  void setConfigName(const char* configName);
  const char* getPath() const { return path; }

  // The file's current signature. No allocation.
  Signature check() const;
  // Whether the file must be read: nothing remembered yet, the signature
  // differs from the remembered one, or the remembered one had not settled.
  bool mayHaveChanged(const Signature& current) const;
  // Remembers the signature taken before the file was read.
  void remember(const Signature& signature);

private:
  char path[512] = {};
  bool known = false;
  bool settled = false;
  Signature last;
};
