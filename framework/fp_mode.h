// The processor's flush-to-zero mode for one audio block. Denormal numbers in the filters'
// decaying tails would otherwise slow the block down by orders of magnitude; flushing them in
// hardware needs no test per sample. The guard restores the caller's mode on every exit.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace zar {

#if defined(__aarch64__)
using FloatingPointMode = uint64_t;
constexpr FloatingPointMode kFlushToZero = FloatingPointMode{1} << 24;  // FPCR.FZ

inline FloatingPointMode floatingPointMode() {
    FloatingPointMode mode;
    asm volatile("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
inline void setFloatingPointMode(FloatingPointMode mode) {
    asm volatile("msr fpcr, %0" : : "r"(mode) : "memory");
}
#elif defined(__arm__)
using FloatingPointMode = uint32_t;
constexpr FloatingPointMode kFlushToZero = FloatingPointMode{1} << 24;  // FPSCR.FZ

inline FloatingPointMode floatingPointMode() {
    FloatingPointMode mode;
    asm volatile("vmrs %0, fpscr" : "=r"(mode));
    return mode;
}
inline void setFloatingPointMode(FloatingPointMode mode) {
    asm volatile("vmsr fpscr, %0" : : "r"(mode) : "memory");
}
#elif defined(__x86_64__) || defined(__i386__)
using FloatingPointMode = uint32_t;
constexpr FloatingPointMode kFlushToZero = 0x8040;  // MXCSR FTZ (bit 15) | DAZ (bit 6)

inline FloatingPointMode floatingPointMode() { return _mm_getcsr(); }
inline void setFloatingPointMode(FloatingPointMode mode) { _mm_setcsr(mode); }
#else
#error "flush-to-zero control is not implemented for this processor"
#endif

// Whether flush-to-zero is on, as the guard turns it on (code that works differently without it
// asks here rather than reading the register itself).
inline bool flushingToZero() { return (floatingPointMode() & kFlushToZero) == kFlushToZero; }

class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved(floatingPointMode()) { setFloatingPointMode(saved | kFlushToZero); }
    ~ScopedFlushToZero() { setFloatingPointMode(saved); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    FloatingPointMode saved;
};

}  // namespace zar
