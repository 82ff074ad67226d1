#include "framework/Thread.h"

#include "framework/Logging.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int applyRealtimePriority(pthread_t thread, int processPriority, SetSchedParamFunction setSchedParam)
{
  if(processPriority == 0)
    return 0;
  // 15 is the configuration's way of saying "as high as the system allows".
  int requested = processPriority == 15 ? sched_get_priority_max(SCHED_FIFO) : processPriority;
  sched_param param{};
  param.sched_priority = requested;
  int error = setSchedParam(thread, SCHED_FIFO, &param);
  if(error == 0)
    return requested;
  logging::error("pthread_setschedparam: %s\n", std::strerror(error));
  while(error == EPERM && requested > 1)
  {
    --requested;
    param.sched_priority = requested;
    error = setSchedParam(thread, SCHED_FIFO, &param);
    if(error == 0)
    {
      logging::info("Requested priority not permitted. Changed to %d.\n", requested);
      return requested;
    }
  }
  return 0;
}

ThreadBase::~ThreadBase()
{
  if(!hasHandle)
    return;
  // A thread still in its loop gets a second to notice the stop flag.
  for(int i = 0; i < 100 && isRunning(); ++i)
    usleep(10000);
  if(isRunning())
    pthread_cancel(handle);
  pthread_join(handle, nullptr);
  hasHandle = false;
}

void ThreadBase::start(int threadPriority)
{
  if(hasHandle)
    return;
  priority = threadPriority;
  running.store(true, std::memory_order_release);
  // pthread_create reports its error as the result; errno is not set.
  if(const int error = pthread_create(&handle, nullptr, &ThreadBase::entry, this); error != 0)
  {
    running.store(false, std::memory_order_release);
    logging::error("pthread_create: %s\n", std::strerror(error));
    return;
  }
  hasHandle = true;
  if(priority != 0)
    grantedPriority = applyRealtimePriority(handle, priority);
}

void* ThreadBase::entry(void* self)
{
  ThreadBase* thread = static_cast<ThreadBase*>(self);
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
  thread->run();
  thread->running.store(false, std::memory_order_release);
  return nullptr;
}
