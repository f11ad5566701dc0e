// The lane sets the lane maths run in on this build without special compile flags, for tests that
// run once per set: forEachLaneSetPair(check) calls check.template operator()<F, D>(name) with F a
// float lane set of four lanes (or one) and D a double lane set, as a kernel pairs them: one value
// per lane everywhere, SSE2 on x86-64, NEON on aarch64. (32-bit ARM's NEON lanes flush tiny
// values, so they give the scalar bits only with flush-to-zero on; the chain tests cover them.)
#pragma once

#include "math/lanes_scalar.h"

#if defined(__x86_64__)
#include "math/lanes_sse2.h"
#elif defined(__aarch64__)
#include "math/lanes_neon.h"
#endif

template <class Check>
void forEachLaneSetPair(Check check) {
    check.template operator()<ScalarLanes<StdFma>, ScalarDoubleLanes<StdFma>>("scalar");
#if defined(__x86_64__)
    check.template operator()<sse2::Lanes<SoftwareFma>, sse2::DoubleLanes>("SSE2");
#elif defined(__aarch64__)
    check.template operator()<neon::Lanes<StdFma>, neon::DoubleLanes>("NEON");
#endif
}
