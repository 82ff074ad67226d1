/*
 * Keeps the newest log bytes in shared memory as a circular buffer. Writing copies in at the write
 * offset and pushes the read offset forward when unread bytes are overrun; reading copies out from
 * the read offset and advances it. Equal offsets mean empty, so one byte of the data area stays
 * free. There is no lock here, so callers must keep reads and writes from overlapping.
 */
#include "framework/LogRing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "framework/Logging.h"

LogRing::LogRing()
{
  const std::size_t segmentSize = ringSize + headerSize;
  for(key = firstKey;; ++key)
  {
    // Owner-only: the ring holds every log line of the agent.
    segmentId = shmget(static_cast<key_t>(key), segmentSize, IPC_CREAT | IPC_EXCL | 0600);
    if(segmentId >= 0)
      break;
    if(errno != EEXIST)
    {
      logging::error("shmget failed.: %s\n", std::strerror(errno));
      return;
    }
  }
  attachAddress = shmat(segmentId, nullptr, 0);
  if(attachAddress == reinterpret_cast<void*>(-1))
  {
    logging::error("shmat failed.: %s\n", std::strerror(errno));
    shmctl(segmentId, IPC_RMID, nullptr);
    attachAddress = nullptr;
    return;
  }
  // Removed once the last attached process detaches; the key is free again at once.
  shmctl(segmentId, IPC_RMID, nullptr);
  readOffset = static_cast<volatile std::uint64_t*>(attachAddress);
  writeOffset = readOffset + 1;
  data = static_cast<char*>(attachAddress) + headerSize;
  *readOffset = 0;
  *writeOffset = 0;
}

LogRing::~LogRing()
{
  if(attachAddress)
    shmdt(attachAddress);
}

void LogRing::write(const char* bytes, std::size_t n)
{
  if(n == 0)
    return;
  if(n >= ringSize)
  {
    // Only the newest ringSize - 1 bytes can be kept anyway.
    bytes += n - (ringSize - 1);
    n = ringSize - 1;
  }
  const std::size_t r = static_cast<std::size_t>(*readOffset) % ringSize;
  const std::size_t w = static_cast<std::size_t>(*writeOffset) % ringSize;
  const std::size_t unreadBefore = (w + ringSize - r) % ringSize;
  // The copy is split at the end of the data area: with w = 1048570 and n = 10, 6 bytes go to the
  // end and 4 to the start.
  const std::size_t first = std::min(n, ringSize - w);
  std::memcpy(data + w, bytes, first);
  std::memcpy(data, bytes + first, n - first);
  const std::size_t newW = (w + n) % ringSize;
  *writeOffset = newW;
  // Uses the count taken before the copy, because the new offsets alone cannot show an overrun.
  // With 1048570 unread and n = 10 the sum passes ringSize, so reading resumes one past the new
  // write position and 1048575 bytes stay unread.
  if(unreadBefore + n >= ringSize)
    *readOffset = (newW + 1) % ringSize;
}

std::size_t LogRing::unread() const
{
  const std::size_t r = static_cast<std::size_t>(*readOffset) % ringSize;
  const std::size_t w = static_cast<std::size_t>(*writeOffset) % ringSize;
  return (w + ringSize - r) % ringSize;
}

std::size_t LogRing::read(char* destination, std::size_t max)
{
  const std::size_t n = std::min(unread(), max);
  if(n == 0)
    return 0;
  const std::size_t r = static_cast<std::size_t>(*readOffset) % ringSize;
  const std::size_t first = std::min(n, ringSize - r);
  std::memcpy(destination, data + r, first);
  std::memcpy(destination + first, data, n - first);
  *readOffset = (r + n) % ringSize;
  return n;
}
