#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/ScratchDir.h"
#include "tools/rl/Math.h"

// Helpers of the Tavrel tests: raw file access (and the shared scratch folder).

namespace rltest
{
using testsupport::ScratchDir;

inline std::string readBytes(const std::string& file)
{
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::string& bytes)
{
  std::ofstream(file, std::ios::binary) << bytes;
}

/**
 * Runs an operation whose library check must fail: what it wrote on standard
 * output (the check's line), and a test failure unless it threw CheckFailed.
 */
inline std::string failedCheckOutput(const std::function<void()>& operation)
{
  testing::internal::CaptureStdout();
  bool thrown = false;
  try
  {
    operation();
  }
  catch(const Tavrel::CheckFailed&)
  {
    thrown = true;
  }
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(thrown) << "no failed check";
  return output;
}
} // namespace rltest
