// The two channels of a serial filter side by side. The recursive stages (de-esser split, Flair)
// run sample by sample, but left and right are independent: a pair set P holds both in one
// register where the processor can, so each step costs one operation for both channels.
//
// A pair set offers P::Float (two floats) and P::Double (two doubles) with make, left, right,
// load and store (a float pair at p[0], p[1]), splat, add, sub, mul and fma (the kernel's fused multiply-add), widen (float to double)
// and narrow (double to float, rounded to nearest), and P::Factor, a coefficient made once with
// factor(x) for many fused multiply-adds as their first factor (a pair set may prepare it). Each
// lane does exactly the scalar operation, so every pair set gives the bits of ScalarPair, which is
// the pair as two plain values.
#pragma once

template <class Fma>
struct ScalarPair {
    struct Float {
        float l, r;
    };
    struct Double {
        double l, r;
    };
    using Factor = Double;

    static Float make(float l, float r) { return {l, r}; }
    static Double make(double l, double r) { return {l, r}; }
    static float left(Float v) { return v.l; }
    static float right(Float v) { return v.r; }
    static double left(Double v) { return v.l; }
    static double right(Double v) { return v.r; }
    static Float load(const float* p) { return {p[0], p[1]}; }
    static void store(float* p, Float v) {
        p[0] = v.l;
        p[1] = v.r;
    }
    static Float splat(float x) { return {x, x}; }
    static Double splat(double x) { return {x, x}; }
    static Factor factor(double x) { return {x, x}; }

    static Float add(Float a, Float b) { return {a.l + b.l, a.r + b.r}; }
    static Float sub(Float a, Float b) { return {a.l - b.l, a.r - b.r}; }
    static Float mul(Float a, Float b) { return {a.l * b.l, a.r * b.r}; }
    static Float fma(Float a, Float b, Float c) { return {Fma::fma(a.l, b.l, c.l), Fma::fma(a.r, b.r, c.r)}; }

    static Double add(Double a, Double b) { return {a.l + b.l, a.r + b.r}; }
    static Double sub(Double a, Double b) { return {a.l - b.l, a.r - b.r}; }
    static Double mul(Double a, Double b) { return {a.l * b.l, a.r * b.r}; }
    static Double fma(Double a, Double b, Double c) {
        return {Fma::fma(a.l, b.l, c.l), Fma::fma(a.r, b.r, c.r)};
    }

    static Double widen(Float a) { return {a.l, a.r}; }
    static Float narrow(Double a) { return {static_cast<float>(a.l), static_cast<float>(a.r)}; }
};

// One channel standing for both, for a mono arrangement, where the right channel's state is the
// left's by construction: a pair set whose values are the left channel's, right giving the same
// as left; store writes the value to both slots, so what a pair set leaves behind for both
// channels stays the same. Every value is computed as its pair set computes the left one.
template <class P>
concept OneChannel = P::kOneChannel;

// The channel as plain scalars: one operation per step where a pair set of plain values takes two.
template <class Fma>
struct ScalarChannel {
    static constexpr bool kOneChannel = true;
    using Float = float;
    using Double = double;
    using Factor = double;

    static Float make(float l, float) { return l; }
    static Double make(double l, double) { return l; }
    static float left(Float v) { return v; }
    static float right(Float v) { return v; }
    static double left(Double v) { return v; }
    static double right(Double v) { return v; }
    static Float load(const float* p) { return p[0]; }
    static void store(float* p, Float v) { p[0] = p[1] = v; }
    static Float splat(float x) { return x; }
    static Double splat(double x) { return x; }
    static Factor factor(double x) { return x; }

    static Float add(Float a, Float b) { return a + b; }
    static Float sub(Float a, Float b) { return a - b; }
    static Float mul(Float a, Float b) { return a * b; }
    static Float fma(Float a, Float b, Float c) { return Fma::fma(a, b, c); }

    static Double add(Double a, Double b) { return a + b; }
    static Double sub(Double a, Double b) { return a - b; }
    static Double mul(Double a, Double b) { return a * b; }
    static Double fma(Double a, Double b, Double c) { return Fma::fma(a, b, c); }

    static Double widen(Float a) { return a; }
    static Float narrow(Double a) { return static_cast<float>(a); }
};

// The channel in every lane of the pair set P, for a P whose operations cost less than the scalar
// ones (a fused multiply-add of our own): each lane computes the left channel's values.
template <class P>
struct FirstLane : P {
    static constexpr bool kOneChannel = true;
    using typename P::Float;
    using typename P::Double;

    static Float make(float l, float) { return P::splat(l); }
    static Double make(double l, double) { return P::splat(l); }
    static float right(Float v) { return P::left(v); }
    static double right(Double v) { return P::left(v); }
};
