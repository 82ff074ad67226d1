#include "framework/Log.h"
#include "framework/LogProcess.h"
#include "framework/LogStreamBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

TEST(LogTest, LineWithoutLogProcessIsDroppedAndRewound)
{
  ASSERT_EQ(LogProcess::instance(), nullptr);
  Log log("Test");
  log << "x = " << 5 << std::endl;
  EXPECT_EQ(log.length(), 0u);
  log << "next";
  EXPECT_EQ(std::string(log.data(), log.length()), "next");
}

TEST(LogTest, OverlongLineIsCutWithoutOverflow)
{
  // A 60 KB server message written into one line of a 10240-byte log.
  struct Guarded
  {
    Log log{"Server"};
    char after[64];
  };
  Guarded g;
  std::memset(g.after, '#', sizeof(g.after));
  const std::string huge(60 * 1024, 'm');
  g.log << "message: " << huge << huge.c_str() << 3.5 << 42;
  EXPECT_TRUE(g.log.wasTruncated());
  EXPECT_EQ(g.log.length(), Log::bufferSize - 2);
  for(char c : g.after)
    EXPECT_EQ(c, '#');
  g.log << std::endl; // the cut line still ends with its line end, then the log is ready again
  EXPECT_EQ(g.log.length(), 0u);
  EXPECT_FALSE(g.log.wasTruncated());
}

TEST(LogTest, CopyKeepsNameAndPendingTextInItsOwnBuffer)
{
  Log original("Walk");
  original.setPrecision(1);
  original << "step " << 2;
  Log copy(original);
  EXPECT_EQ(copy.getName(), "Walk");
  EXPECT_NE(copy.data(), original.data());
  copy << ' ' << 0.25;
  EXPECT_EQ(std::string(copy.data(), copy.length()), "step 2 0.2");
  EXPECT_EQ(std::string(original.data(), original.length()), "step 2");
}

TEST(LogTest, StreamBufferWithoutLogProcessDropsText)
{
  Log log("Std");
  LogStreamBuffer buffer(&log);
  std::ostream out(&buffer);
  out << "hello " << 1 << std::endl; // sync without a LogProcess: dropped, no crash
  EXPECT_TRUE(out.good());
}
