#pragma once

#include <atomic>
#include <cstdint>

/**
 * Process-wide switches shared by the modules of different process threads.
 * Only the first two are used: SideModelProvider writes `side` after every
 * update, and the field-side users read it only while `enabled` is non-zero
 * (nothing in the program sets `enabled`). Atomics, because the writer and the
 * readers may run in different process threads.
 */
class SharedFlags
{
public:
  std::atomic<std::int32_t> enabled{0};
  std::atomic<std::int32_t> side{0};
  std::atomic<std::int32_t> reserved1{0};
  std::atomic<std::int32_t> reserved2{0};

  /** The record, all zero, created on the first call; lives until the program exits. */
  static SharedFlags& instance();

  SharedFlags(const SharedFlags&) = delete;
  SharedFlags& operator=(const SharedFlags&) = delete;

private:
  SharedFlags() = default;
};
