// The AVX2 + FMA kernel set (x86-64). This file alone is compiled with -mavx2 -mfma: everything
// it instantiates is named after types of its own namespace, so no function compiled here can
// stand in for a baseline one elsewhere in the library.
#if defined(__x86_64__)

#include <cmath>

#include "effect/lanes_avx2.h"
#include "effect/velvetron_chain.h"

#if !defined(__AVX2__) || !defined(__FMA__)
#error "velvetron_kernel_avx2.cpp must be compiled with -mavx2 -mfma"
#endif

namespace avx2_kernel {

// std::fma is one instruction here.
struct Fma {
    static float fma(float a, float b, float c) { return std::fma(a, b, c); }
    static double fma(double a, double b, double c) { return std::fma(a, b, c); }
};

struct Kernel {
    using Fma = avx2_kernel::Fma;
    using Lanes = avx2::Lanes<Fma>;
    using DoubleLanes = avx2::DoubleLanes;
    using Pair = avx2::Pair;
};

}  // namespace avx2_kernel

Velvetron::ChainKernel Velvetron::vectorChainKernel() {
    return &Velvetron::runChainWith<avx2_kernel::Kernel>;
}

#endif
