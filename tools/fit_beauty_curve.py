#!/usr/bin/env python3
"""Fits the three polynomial pieces of the Beauty shaping curve f and prints them as C++ arrays
for effect/beauty_curve.h. Offline design tool: the build never runs it.

Pieces, each a polynomial in a scaled variable x:
  left    -9 <= u <= -4:  x = (u + 9)/5, degree 10
  middle  -4 <= u <= 4:   x = u/4,       degree 11
  right    4 <= u <= 9:   x = (u - 9)/5, degree 7
Held exactly: f(0) = 0 and f'(0) = 0; f(-9) = -5.797345, f(9) = 4.809614 and f'(+-9) = SLOPE;
value and slope continuous at u = +-4 (only f'' jumps there).
Fitted by least squares, jointly over the three pieces, to the design values of f at every 64th
table node and to the design values of the table's trapezoid antiderivative at u = -9 and u = 9
(both measured from u = 0), so the table keeps the intended area as well as the intended shape.
Solved exactly in rationals; the printed coefficients are the nearest doubles.
Usage: fit_beauty_curve.py   (takes about 10 s)
"""
from fractions import Fraction as Q

DESIGN = [
    -5.797345, -4.720073, -3.740529, -2.864419, -2.099411, -1.453354, -0.9330143, -0.5435405,
    -0.2884815, -0.1693356, -0.1146973, -0.07399105, -0.04426356, -0.02339439, -0.009812681,
    -0.002323994, 0.0, -0.002105632, -0.008049445, -0.01734888, -0.02960537, -0.04448614,
    -0.06171067, -0.08104039, -0.05128613, 0.1053081, 0.3901089, 0.8035554, 1.345984, 2.017648,
    2.818733, 3.749364, 4.809614]
DESIGN_AREA_LEFT = Q("11.18521208388302")   # I at u = -9: minus the trapezoid sum over [-9, 0]
DESIGN_AREA_RIGHT = Q("7.450490523391675")  # I at u = 9: the trapezoid sum over [0, 9]
AREA_WEIGHT = 10
SLOPE = Q(2.0001280307769775)               # a 32-bit float, exact
STEP = Q(9, 1024)                           # table spacing h = 18/2048
NODES = [Q(-9) + 64 * STEP * i for i in range(33)]
VALUES = [Q(repr(v)) for v in DESIGN]       # the decimal values as written

# name: (degree, centre, scale)
PIECES = {"left": (10, Q(-9), Q(5)), "middle": (11, Q(0), Q(4)), "right": (7, Q(9), Q(5))}
OFFSET = {}
_total = 0
for _name, (_degree, _, _) in PIECES.items():
    OFFSET[_name] = _total
    _total += _degree + 1
UNKNOWNS = _total


def piece_of(u):
    return "left" if u < -4 else ("right" if u > 4 else "middle")


def row(name, u, der=0):
    """f^(der)(u) of piece `name` as a linear form in all coefficients."""
    degree, centre, scale = PIECES[name]
    x = (Q(u) - centre) / scale
    r = [Q(0)] * UNKNOWNS
    for k in range(der, degree + 1):
        factor = 1
        for t in range(der):
            factor *= k - t
        r[OFFSET[name] + k] = factor * x ** (k - der) / scale ** der
    return r


def trapezoid_row(first, last):
    """h * (f0/2 + f1 + ... + fn/2) over table nodes first..last."""
    total = [Q(0)] * UNKNOWNS
    for j in range(first, last + 1):
        u = Q(-9) + STEP * j
        weight = STEP / 2 if j in (first, last) else STEP
        total = [t + weight * v for t, v in zip(total, row(piece_of(u), u))]
    return total


def solve(a, b):
    n = len(a)
    m = [r[:] + [bb] for r, bb in zip(a, b)]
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


def fit():
    constraints, values = [], []

    def hold(r, v):
        constraints.append(r)
        values.append(v)

    hold(row("middle", 0), Q(0))
    hold(row("middle", 0, 1), Q(0))
    hold(row("left", -9), VALUES[0])
    hold(row("left", -9, 1), SLOPE)
    hold(row("right", 9), VALUES[-1])
    hold(row("right", 9, 1), SLOPE)
    for name, u in (("left", -4), ("right", 4)):
        for der in (0, 1):
            hold([p - m for p, m in zip(row(name, u, der), row("middle", u, der))], Q(0))

    rows, targets = [], []
    for u, v in zip(NODES, VALUES):
        rows.append(row(piece_of(u), u))
        targets.append(v)
    rows.append([-AREA_WEIGHT * t for t in trapezoid_row(0, 1024)])
    targets.append(AREA_WEIGHT * DESIGN_AREA_LEFT)
    rows.append([AREA_WEIGHT * t for t in trapezoid_row(1024, 2048)])
    targets.append(AREA_WEIGHT * DESIGN_AREA_RIGHT)
    return constrained_fit(rows, targets, constraints, values)


def main():
    c = fit()
    value = lambda u: sum(a * b for a, b in zip(row(piece_of(u), u), c))
    err = max(abs(float(value(u) - v)) for u, v in zip(NODES, VALUES))
    print(f"// max error at the design nodes {err:.2e} (before rounding to float)")
    for name in ("left", "middle", "right"):
        degree = PIECES[name][0]
        coefficients = c[OFFSET[name]:OFFSET[name] + degree + 1]
        body = ",\n    ".join(repr(float(x)) for x in coefficients)
        cname = "kBeauty" + name.capitalize() + "Piece"
        print(f"inline constexpr std::array<double, {degree + 1}> {cname}{{\n    {body}}};")


if __name__ == "__main__":
    main()
