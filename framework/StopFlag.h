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

static_assert(std::atomic<bool>::is_always_lock_free,
              "stopRequested is set from a signal handler and must be lock-free");

/**
 * The program's exit status once it has stopped: 0 unless a writer that stops
 * the run for a failure (e.g. no server to play with) raised it. Only ever
 * raised, never lowered.
 */
extern std::atomic<int> exitStatus;

/** Sets stopRequested and raises exitStatus to `status`. */
void stopWithStatus(int status);

/**
 * SIGINT and SIGTERM handler: sets stopRequested, for SIGINT after printing
 * "\nCtrl+C pressed.". Uses only write(2) and a lock-free store, both
 * async-signal-safe; a second signal prints the message again and changes
 * nothing else.
 */
extern "C" void handleSigInt(int signal);
