// Hardware fused multiply-add on every x86-64 processor that has it, one library for all.
//
// ZAR_FMA_CLONES before a function definition compiles that function twice on x86-64: once for
// processors with the FMA instruction set (std::fma becomes one instruction) and once for the
// baseline (std::fma calls the C library's correctly rounded fma). The dynamic loader picks the
// clone for the processor once, when the library loads. Both clones give the same bits, because a
// fused multiply-add is exact up to one rounding either way and -ffp-contract=off keeps the
// compiler from fusing anything else. The ARM builds always have the instruction; there it does
// nothing.
//
// Put it on the functions that run per sample or per block and do the arithmetic: code inlined
// into them (functions defined in headers) runs in the chosen clone, code in other source files
// does not unless it carries the attribute too. It cannot go on virtual functions; mark the
// non-virtual function they call. It is a macro because an attribute cannot be a function.
#pragma once

#if defined(__x86_64__) && !defined(__FMA__)
#define ZAR_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define ZAR_FMA_CLONES
#endif
