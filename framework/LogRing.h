#pragma once

#include <cstddef>
#include <cstdint>

/**
 * The crash-log ring: a System V shared-memory segment of a 16-byte header
 * (read offset, write offset; 8 bytes each, host byte order) and a 1 MiB data
 * area. The agent only writes; the log process's second OS process reads it
 * after the agent has ended. The segment is private to the owning user (0600)
 * and marked for removal right after attaching, so it disappears with the last
 * process that has it attached.
 */
class LogRing
{
public:
  static constexpr std::size_t ringSize = 1048576;
  static constexpr std::size_t headerSize = 16;
  static constexpr int firstKey = 5347;

  /**
   * Creates and attaches a fresh segment, trying keys from firstKey upwards.
   * A failure other than a taken key is reported as perror would ("shmget
   * failed." or "shmat failed." with the system's reason) and leaves the ring
   * unattached.
   */
  LogRing();

  /** The segment is there: write and read may be used. */
  bool isAttached() const { return data != nullptr; }
  /** Detaches the segment. */
  ~LogRing();

  LogRing(const LogRing&) = delete;
  LogRing& operator=(const LogRing&) = delete;

  /**
   * Appends n bytes, wrapping at the end of the data area. Never blocks, never
   * fails: when the unread text would reach ringSize bytes the oldest bytes are
   * given up, so at most ringSize - 1 newest bytes stay unread.
   */
  void write(const char* bytes, std::size_t n);

  /** Copies up to max of the oldest unread bytes to destination; returns the count (0: nothing unread). */
  std::size_t read(char* destination, std::size_t max);

  /** Number of unread bytes. */
  std::size_t unread() const;

  int getKey() const { return key; }
  int getSegmentId() const { return segmentId; }

private:
  int key = -1;
  int segmentId = -1;
  void* attachAddress = nullptr;
  char* data = nullptr;
  volatile std::uint64_t* readOffset = nullptr;
  volatile std::uint64_t* writeOffset = nullptr;
};
