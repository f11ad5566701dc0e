// The math functions the plug-in uses, behind one name, so every build computes the same bits.
//
// Our own implementations, not the C library's (which differs between processors and is not
// correctly rounded everywhere). They use only IEEE + - * / and explicit fused multiply-adds,
// so they give the same result on every build:
// - the float functions are correctly rounded (round to nearest even) for every argument,
//   apart from powf results within 2^-90 of a halfway point, which are taken to be exact ties;
// - the double sin, cos and tan are correctly rounded unless the exact value lies within about
//   2^-100 of a halfway point between two doubles, for every finite argument.
// Denormal results depend on the thread's flush-to-zero mode, as for any arithmetic.
#pragma once

namespace math {

float powf(float x, float y);
// powf(10, y), the same bits for every y, with the logarithm of 10 worked out beforehand.
float exp10f(float y);
float expf(float x);
float logf(float x);
float log10f(float x);
float tanhf(float x);
float sinf(float x);
float cosf(float x);
double sin(double x);
double cos(double x);
double tan(double x);

}  // namespace math
