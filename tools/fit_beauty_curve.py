#!/usr/bin/env python3
"""Fits the three polynomial pieces of the Beauty shaping curve f and prints them as C++ arrays
for effect/beauty_curve.h. Offline design tool: the build never runs it.

Targets: f at every 64th table node (u = -9 + 0.5625 i). Conditions held exactly:
  middle piece, -4 <= u <= 4:  f = x^2 (c2 + c3 x + ...), x = u/4   (f(0) = 0, f'(0) = 0)
  right piece,   4 <= u <= 9:  f(9) = 4.809614, f'(9) = kSlope, x = (u - 9)/5
  left piece,   -9 <= u <= -4: f(-9) = -5.797345, f'(-9) = kSlope, x = (u + 9)/5
  value and slope of each outer piece equal the middle piece's at u = +-4 (only f'' jumps there).
The remaining freedom is a least-squares fit to the targets, solved exactly in rationals.
Usage: fit_beauty_curve.py [middle degree] [right degree] [left degree]   (default 11 7 10)
"""
import sys
from fractions import Fraction as Q

TARGETS = [
    -5.797345, -4.720073, -3.740529, -2.864419, -2.099411, -1.453354, -0.9330143, -0.5435405,
    -0.2884815, -0.1693356, -0.1146973, -0.07399105, -0.04426356, -0.02339439, -0.009812681,
    -0.002323994, 0.0, -0.002105632, -0.008049445, -0.01734888, -0.02960537, -0.04448614,
    -0.06171067, -0.08104039, -0.05128613, 0.1053081, 0.3901089, 0.8035554, 1.345984, 2.017648,
    2.818733, 3.749364, 4.809614]
NODES = [Q(-9) + Q(9, 16) * i for i in range(33)]
VALUES = [Q(repr(v)) for v in TARGETS]   # the decimal values as written
SLOPE = Q(2.0001280307769775)           # a 32-bit float, exact


def solve(a, b):
    n = len(a)
    m = [row[:] + [bb] for row, bb in zip(a, b)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                k = m[r][c] / m[c][c]
                m[r] = [x - k * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def constrained_fit(rows, targets, constraints, values):
    """min |rows c - targets|^2 subject to constraints c = values (normal equations with multipliers)."""
    n, k = len(rows[0]), len(constraints)
    a = [[sum(r[i] * r[j] for r in rows) for j in range(n)] + [cr[i] for cr in constraints]
         for i in range(n)]
    a += [list(cr) + [Q(0)] * k for cr in constraints]
    b = [sum(r[i] * t for r, t in zip(rows, targets)) for i in range(n)] + list(values)
    return solve(a, b)[:n]


class Piece:
    """f(u) = sum c[k] x^k with x = (u - centre)/scale."""

    def __init__(self, c, centre, scale):
        self.c, self.centre, self.scale = c, Q(centre), Q(scale)

    def __call__(self, u, der=0):
        x = (Q(u) - self.centre) / self.scale
        total = Q(0)
        for k, ck in enumerate(self.c):
            if k >= der:
                factor = 1
                for t in range(der):
                    factor *= k - t
                total += ck * factor * x ** (k - der)
        return total / self.scale ** der


def powers(x, n):
    return [x ** k for k in range(n)]


def slopes(x, n):
    return [k * x ** (k - 1) if k else Q(0) for k in range(n)]


def fit_middle(degree):
    n = degree + 1
    idx = [i for i in range(33) if -4 < NODES[i] < 4]
    rows = [powers(NODES[i] / 4, n) for i in idx]
    unit = lambda k: [Q(int(t == k)) for t in range(n)]
    c = constrained_fit(rows, [VALUES[i] for i in idx], [unit(0), unit(1)], [Q(0), Q(0)])
    return Piece(c, 0, 4), idx


def fit_outer(side, degree, middle):
    n, end, scale = degree + 1, 9 * side, 5
    end_value = VALUES[32] if side > 0 else VALUES[0]
    idx = [i for i in range(1, 32) if side * NODES[i] > 4]
    rows = [powers((NODES[i] - end) / scale, n) for i in idx]
    xj = Q(-side)   # x at the join u = 4 side
    constraints = [powers(Q(0), n), slopes(Q(0), n), powers(xj, n), slopes(xj, n)]
    values = [end_value, SLOPE * scale, middle(4 * side), middle(4 * side, 1) * scale]
    c = constrained_fit(rows, [VALUES[i] for i in idx], constraints, values)
    return Piece(c, end, scale), idx


def main():
    md, rd, ld = (int(a) for a in sys.argv[1:4]) if len(sys.argv) > 3 else (11, 7, 10)
    middle, mi = fit_middle(md)
    right, ri = fit_outer(1, rd, middle)
    left, li = fit_outer(-1, ld, middle)
    for name, piece, idx in (("left", left, li), ("middle", middle, mi), ("right", right, ri)):
        err = max(abs(float(piece(NODES[i]) - VALUES[i])) for i in idx)
        print(f"// {name}: degree {len(piece.c) - 1}, max node error {err:.2e}")
    for name, piece in (("kBeautyLeftPiece", left), ("kBeautyMiddlePiece", middle),
                        ("kBeautyRightPiece", right)):
        body = ",\n    ".join(repr(float(c)) for c in piece.c)
        print(f"inline constexpr std::array<double, {len(piece.c)}> {name}{{\n    {body}}};")


if __name__ == "__main__":
    main()
