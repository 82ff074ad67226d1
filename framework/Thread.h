#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>

/** The signature of pthread_setschedparam, replaceable in tests of the priority fallback. */
using SetSchedParamFunction = int (*)(pthread_t, int, const sched_param*);

/**
 * Gives a thread real-time FIFO scheduling. Process priority 15 asks for the
 * system's highest FIFO priority, any other positive value for itself, 0 for
 * none. Containers and non-root users usually may not raise the priority: on
 * a missing permission the first refusal is reported on stderr and the
 * priority is lowered one step at a time until one is accepted ("Requested
 * priority not permitted. Changed to %d.") or 1 was refused too, in which case
 * the thread keeps the default policy. Returns the priority granted, 0 for none.
 */
int applyRealtimePriority(pthread_t thread, int processPriority,
                          SetSchedParamFunction setSchedParam = &pthread_setschedparam);

/**
 * A POSIX thread that runs one member function of one object once. `running`
 * is set before the thread is created and cleared by the thread when the
 * function returns; the owner polls it to know that the loop has ended.
 */
class ThreadBase
{
public:
  ThreadBase() = default;
  ThreadBase(const ThreadBase&) = delete;
  ThreadBase& operator=(const ThreadBase&) = delete;

  /**
   * Joins the thread. One that is still running gets a second to finish and
   * is then cancelled; the controller only destroys threads that have ended.
   */
  virtual ~ThreadBase();

  /** Creates the thread and applies `priority` (see applyRealtimePriority). */
  void start(int priority);

  bool isRunning() const { return running.load(std::memory_order_acquire); }
  int getPriority() const { return priority; }
  int getGrantedPriority() const { return grantedPriority; }

protected:
  virtual void run() = 0;

private:
  static void* entry(void* self);

  pthread_t handle{};
  bool hasHandle = false;
  int priority = 0;
  int grantedPriority = 0;
  std::atomic<bool> running{false};
};

/** Runs `(object->*function)()` in its own thread; for processes, Process::run. */
template <class T>
class Thread : public ThreadBase
{
public:
  using Function = void (T::*)();

  Thread(T* object, Function function) : object(object), function(function) {}
  ~Thread() override = default;

protected:
  void run() override { (object->*function)(); }

private:
  T* object;
  Function function;
};
