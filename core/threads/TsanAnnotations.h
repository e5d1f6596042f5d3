#pragma once

// Tells ThreadSanitizer about an ordering that it cannot see, such as the
// hand-over through a lock implemented inside a library that was not built
// with it. No-ops in other builds.

#if defined(__SANITIZE_THREAD__)
#define OSTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTREL_THREAD_SANITIZER 1
#endif
#endif

#ifdef OSTREL_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

// Everything done before TsanRelease(address) happens before what follows
// a later TsanAcquire(address).
inline void TsanAcquire([[maybe_unused]] void* address)
{
#ifdef OSTREL_THREAD_SANITIZER
    __tsan_acquire(address);
#endif
}

inline void TsanRelease([[maybe_unused]] void* address)
{
#ifdef OSTREL_THREAD_SANITIZER
    __tsan_release(address);
#endif
}
