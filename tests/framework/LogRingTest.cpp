#include "framework/LogRing.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

namespace
{
std::string readAll(LogRing& ring, std::size_t chunk = 102399)
{
  std::string result;
  std::vector<char> buffer(chunk);
  while(std::size_t n = ring.read(buffer.data(), chunk))
    result.append(buffer.data(), n);
  return result;
}

// Deterministic text that shows where any byte came from.
std::string pattern(std::size_t n, std::size_t seed)
{
  std::string text(n, ' ');
  for(std::size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>('a' + (i + seed) % 26);
  return text;
}
}

TEST(LogRingTest, SegmentIsPrivateAndAlreadyMarkedForRemoval)
{
  LogRing ring;
  EXPECT_GE(ring.getKey(), LogRing::firstKey);
  shmid_ds info{};
  ASSERT_EQ(shmctl(ring.getSegmentId(), IPC_STAT, &info), 0);
  EXPECT_EQ(info.shm_perm.mode & 0777, 0600);
  EXPECT_EQ(info.shm_segsz, LogRing::ringSize + LogRing::headerSize);
  EXPECT_NE(info.shm_perm.mode & SHM_DEST, 0);
  // Marked for removal, the key is free again at once: a second ring gets its own segment.
  LogRing other;
  EXPECT_NE(other.getSegmentId(), ring.getSegmentId());
  other.write("b", 1);
  char byte;
  EXPECT_EQ(ring.read(&byte, 1), 0u);
}

TEST(LogRingTest, ReadsReturnUnreadTextInOrderAcrossTheWrap)
{
  LogRing ring;
  char buffer[16];
  EXPECT_EQ(ring.read(buffer, sizeof(buffer)), 0u);
  ring.write("[Test] ", 7);
  ring.write("x = 5\n", 6);
  EXPECT_EQ(ring.unread(), 13u);
  EXPECT_EQ(ring.read(buffer, 4), 4u); // the rest waits for the next read
  EXPECT_EQ(std::string(buffer, 4), "[Tes");
  EXPECT_EQ(readAll(ring), "t] x = 5\n");
  EXPECT_EQ(ring.unread(), 0u);

  // Bring the offsets close to the end of the area, then write across it.
  const std::string filler = pattern(LogRing::ringSize - 20, 0);
  ring.write(filler.data(), filler.size());
  EXPECT_EQ(readAll(ring), filler);
  const std::string across = pattern(50, 7);
  ring.write(across.data(), across.size());
  EXPECT_EQ(readAll(ring, 13), across);
}

TEST(LogRingTest, OverrunKeepsExactlyTheNewestBytes)
{
  LogRing ring;
  std::string all;
  // Lines of varying length, about 2.5 MiB in total.
  for(std::size_t i = 0; all.size() < 5 * LogRing::ringSize / 2; ++i)
  {
    const std::string line = "[Walk] step " + pattern(100 + i % 900, i) + "\n";
    ring.write(line.data(), line.size());
    all += line;
  }
  const std::string kept = readAll(ring);
  ASSERT_EQ(kept.size(), LogRing::ringSize - 1);
  EXPECT_EQ(kept, all.substr(all.size() - (LogRing::ringSize - 1)));

  // One write larger than the whole ring keeps its own newest bytes.
  const std::string huge = pattern(LogRing::ringSize + 123, 3);
  ring.write(huge.data(), huge.size());
  EXPECT_EQ(readAll(ring), huge.substr(huge.size() - (LogRing::ringSize - 1)));
}
