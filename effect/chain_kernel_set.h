// The chain's kernel sets: the same block-staged chain compiled for different processors, all
// giving the same bits. Each build has the baseline set and the vector set of its processor:
//   Baseline what every processor of the architecture runs: on x86-64 SSE2 lanes with our own
//            exact fused multiply-add (the processor may lack FMA; the C library's is slow), on
//            ARM one sample per lane
//   Avx2Fma  x86-64 with AVX2 and FMA: eight float lanes
//   Neon     ARM: four float lanes (aarch64 always; 32-bit ARM with NEON and VFPv4, used while
//            flush-to-zero is on, because the 32-bit vector unit always flushes)
// The fastest set the processor runs is picked once per instance; tests can force each one.
#pragma once

enum class ChainKernelSet { Baseline, Avx2Fma, Neon };

// Whether this build has the set and this processor can run it.
bool chainKernelAvailable(ChainKernelSet set);
// The fastest available set, determined once per process.
ChainKernelSet fastestChainKernel();
const char* chainKernelName(ChainKernelSet set);
