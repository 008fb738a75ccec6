// A lock for the module's one piece of shared state, the kernel call table,
// which loads and saves on different threads refill. The platform's own
// static lock: nothing to set up or tear down.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace bmpf {

class ModuleLock {
 public:
  ModuleLock() { Acquire(); }
  ~ModuleLock() { Release(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;

 private:
#if defined(_WIN32)
  static SRWLOCK* Lock() {
    static SRWLOCK lock = SRWLOCK_INIT;
    return &lock;
  }
  static void Acquire() { AcquireSRWLockExclusive(Lock()); }
  static void Release() { ReleaseSRWLockExclusive(Lock()); }
#else
  static pthread_mutex_t* Lock() {
    static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    return &lock;
  }
  static void Acquire() { pthread_mutex_lock(Lock()); }
  static void Release() { pthread_mutex_unlock(Lock()); }
#endif
};

}  // namespace bmpf
