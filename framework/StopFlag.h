#pragma once

#include <atomic>

/**
 * The program's one way to end a run in order: every process loop polls this
 * flag before each step and leaves once it is set. It only ever changes from
 * false to true (tests that reuse a process may clear it between runs).
 *
 * Writers: the SIGINT handler, transfer errors, a lost server connection,
 * modules that finish an experiment. Readers poll without a lock.
 */
extern std::atomic<bool> stopRequested;

/**
 * The exit status the program returns after its orderly shutdown: 0 unless a
 * module ended the run as a failure (it sets 1 here, then stopRequested).
 */
extern std::atomic<int> requestedExitStatus;

static_assert(std::atomic<bool>::is_always_lock_free,
              "stopRequested is set from a signal handler and must be lock-free");

/**
 * SIGINT handler: prints "\nCtrl+C pressed." and sets stopRequested. Uses only
 * write(2) and a lock-free store, both async-signal-safe; a second Ctrl+C
 * prints the message again and changes nothing else.
 */
extern "C" void handleSigInt(int signal);
