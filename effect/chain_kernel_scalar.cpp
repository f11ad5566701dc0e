// The scalar kernel set: one sample per lane. It runs on every processor of the build's
// architecture; on x86-64 the baseline may lack FMA, so it uses our own exact fused multiply-add
// rather than the C library's.
#include "effect/kernel_arithmetic.h"
#include "effect/signal_chain.h"

namespace {

#if defined(__x86_64__) && !defined(__FMA__)
using ScalarFma = OwnFma;
#else
using ScalarFma = StdFma;  // an instruction on every ARM build
#endif

struct ScalarKernel {
    using Fma = ScalarFma;
    using Lanes = ScalarLanes<ScalarFma>;
};

}  // namespace

Velvetron::ChainKernel Velvetron::scalarChainKernel() {
    return &Velvetron::runChainWith<ScalarKernel>;
}
