// Serialises the control-side operations that read or replace the whole state, so that two host
// threads saving and restoring at once each see one consistent state. Never taken on the audio
// thread.
#pragma once

#include <pthread.h>

namespace zar {

class ControlLock {
public:
    ControlLock() = default;
    ~ControlLock() { pthread_mutex_destroy(&mutex); }
    ControlLock(const ControlLock&) = delete;
    ControlLock& operator=(const ControlLock&) = delete;

    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

class ScopedControlLock {
public:
    explicit ScopedControlLock(ControlLock& held) : lock(held) { lock.lock(); }
    ~ScopedControlLock() { lock.unlock(); }
    ScopedControlLock(const ScopedControlLock&) = delete;
    ScopedControlLock& operator=(const ScopedControlLock&) = delete;

private:
    ControlLock& lock;
};

}  // namespace zar
