#!/usr/bin/python3
"""Writes fprob_exact.inc: the exact upper tail P(F > f) of the F distribution for the F-test of
two large samples, the window's ProbF.

Each row is a run with sizes n1 and n2, SDs 1 and sd2 >= 1, so that the F-test takes sample 2 as
the numerator: f = sd2^2 with n2 - 1 and n1 - 1 degrees of freedom. sd2 is a multiple of 2^-25,
so its square is exact in a double and the run's FValue is f itself. f lies z standard deviations
of F above 1, with z = 0 (equal SDs) up to far in the tail, and two rows more sit on the grid
points next to the 0.025 point of F, where the F-test's decision turns.

The tail is the regularized incomplete beta function I_x(n/2, m/2) at x = n / (n + m*f), computed
by its continued fraction (modified Lentz) in mpmath (python3-mpmath) at 40 digits: it converges in
about sqrt(m + n) steps, so even 2^31 degrees of freedom take a fraction of a second. Every value is
cross-checked against R's pf (Debian's r-base-core, TOMS 708); they must agree within 1e-11.
Rerun with
    /usr/bin/python3 tests/engine/stats/make_fprob_exact.py > tests/engine/stats/fprob_exact.inc

With --even-start it writes fprob_even_start.inc instead: FProb's own lower tail P(F <= f) for
degrees of freedom of 30,000 to 35,000 and f from 1.02 to 1.5 where the even sum's start x^(n/2)
lies below the normal extended range (2^-16382), so that the sum starts from a power formed apart.
There one of the two degrees of freedom is even and the tail is a finite sum; it is computed by
that finite sum at 60 digits and cross-checked against the continued fraction (no R needed):
    /usr/bin/python3 tests/engine/stats/make_fprob_exact.py --even-start > tests/engine/stats/fprob_even_start.inc
"""
import os
import subprocess
import sys
from fractions import Fraction

import mpmath as mp

mp.mp.dps = 40

# (n1, n2): every parity of the two degrees of freedom, the sizes 10001 and 130001, the
# start of the even sum's underflow near 32,800, lopsided pairs whose even sum starts from a power
# near 2^31, and sizes up to 2^31 - 1.
SIZES = [
    (10001, 130001),
    (32801, 32801),
    (40000, 40000),
    (100001, 250000),
    (250000, 100001),
    (30000, 3000000),
    (3000000, 30001),
    (1000001, 1000001),
    (5000001, 5000000),
    (10000000, 10000000),
    (2147483647, 1001),
    (2147483646, 2000),
    (100000001, 100000001),
    (1000000000, 1000000001),
    (2147483647, 2147483647),
    (2147483646, 2147483646),
    (1001, 2147483647),
    (1000, 2147483646),
    (2147483646, 1000),
    (2147483647, 1000),
]
Z = [0, 0.7, 3.5, 40]
GRID = 2 ** 25


def ibeta_cf(a, b, x):
    """The continued fraction of I_x(a, b), for x below (a + 1) / (a + b + 2)."""
    tiny = mp.mpf(10) ** -300
    eps = mp.mpf(10) ** -36
    guard = lambda v: tiny if abs(v) < tiny else v
    c = mp.mpf(1)
    d = 1 / guard(1 - (a + b) * x / (a + 1))
    h = d
    m = 1
    while True:
        for aa in (m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                   -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))):
            d = 1 / guard(1 + aa * d)
            c = guard(1 + aa / c)
            step = d * c
            h *= step
        if abs(step - 1) < eps:
            return h
        m += 1


def ibeta(a, b, x):
    front = mp.exp(mp.loggamma(a + b) - mp.loggamma(a) - mp.loggamma(b) + a * mp.log(x) + b * mp.log1p(-x))
    if x < (a + 1) / (a + b + 2):
        return front * ibeta_cf(a, b, x) / a
    return 1 - front * ibeta_cf(b, a, 1 - x) / b


def upper_tail(f, dfn, dfd):
    m, n, f = mp.mpf(dfn), mp.mpf(dfd), mp.mpf(f)
    return ibeta(n / 2, m / 2, n / (n + m * f))


def main():
    rows = []
    for n1, n2 in SIZES:
        dfn, dfd = n2 - 1, n1 - 1
        sd_f = mp.sqrt(mp.mpf(2) / dfn + mp.mpf(2) / dfd)
        steps = [int(mp.nint((mp.sqrt(1 + z * sd_f) - 1) * GRID)) for z in Z]
        level = mp.findroot(lambda f: upper_tail(f, dfn, dfd) - mp.mpf("0.025"), (1, 1 + 10 * sd_f),
                            solver="illinois")
        below = int(mp.floor((mp.sqrt(level) - 1) * GRID))
        for step in sorted(set(steps + [below, below + 1])):
            sd2 = Fraction(step, GRID) + 1
            f = float(sd2 * sd2)
            assert Fraction(f) == sd2 * sd2 and float(sd2) == sd2
            rows.append((n1, n2, float(sd2), f, dfn, dfd))
    script = "x <- read.table(file('stdin'))\n" \
             "cat(sprintf('%.17g', pf(x$V1, x$V2, x$V3, lower.tail = FALSE)), sep = '\\n')\n"
    r = subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True,
                       input="".join(f"{f!r} {dfn} {dfd}\n" for _, _, _, f, dfn, dfd in rows))
    r_tails = [float(v) for v in r.stdout.split()]
    print("// Made by make_fprob_exact.py: n1, n2, sd2 (sd1 = 1, equal means) and the exact P(F > sd2^2)")
    print("// with n2 - 1 and n1 - 1 degrees of freedom. Do not edit; rerun the script.")
    worst = 0
    for (n1, n2, sd2, f, dfn, dfd), r_tail in zip(rows, r_tails):
        exact = upper_tail(f, dfn, dfd)
        worst = max(worst, abs(exact - r_tail))
        assert abs(exact - r_tail) < 1e-11, (n1, n2, sd2, exact, r_tail)
        print(f"{{{n1}, {n2}, {sd2!r}, {mp.nstr(exact, 20, min_fixed=-1, max_fixed=1)}L}},")
    print(f"largest difference from R's pf: {mp.nstr(worst, 3)}", file=sys.stderr)


# (df1, df2, f) of FProb: df1 even sums from x^(df2/2), df1 odd (df2 even) exchanges the two and
# sums from y^(df1/2). Each row's start is checked to lie below the normal range.
EVEN_START = [
    (32000, 34000, 1.02),
    (35000, 35000, 1.02),
    (34000, 33001, 1.025),
    (32000, 33000, 1.03),
    (34000, 34000, 1.03),
    (32000, 32000, 1.05),
    (31000, 35001, 1.05),
    (30000, 33000, 1.1),
    (32000, 30001, 1.1),
    (30000, 30000, 1.25),
    (33000, 31001, 1.25),
    (34000, 32000, 1.5),
    (30000, 35001, 1.5),
    (35001, 35000, 1.02),
    (34999, 35000, 1.021),
    (35001, 34000, 1.02),
]


def engine_x_y(m, n, f):
    """x = n / (n + m*f) and y = 1 - x as FProb forms them in the extended format, each operation
    rounded once: x = 1 / (m*f/n + 1). Exact rationals."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ext80"))
    from make_rounding_cases import rounded, value

    ext = lambda v: Fraction(value(*rounded(v)))
    x = ext(1 / ext(ext(ext(m * Fraction(f)) / n) + 1))
    return x, ext(1 - x)


def finite_lower(m, n, x, y):
    """P(F <= f) with m and n degrees of freedom, one of them even, as the finite sum at 60 digits
    in x = n / (n + m*f) and y = m*f / (n + m*f), given."""
    with mp.workdps(60):
        x = mp.mpf(x.numerator) / x.denominator
        y = mp.mpf(y.numerator) / y.denominator
        if m % 2 == 0:  # upper tail I_x(n/2, m/2) = x^(n/2) sum_{j < m/2} (n/2)_j / j! y^j
            a, b, base, ratio, upper = mp.mpf(n) / 2, m // 2, x, y, True
        else:  # lower tail I_y(m/2, n/2) = y^(m/2) sum_{j < n/2} (m/2)_j / j! x^j
            a, b, base, ratio, upper = mp.mpf(m) / 2, n // 2, y, x, False
        term = base ** a
        total = term
        for j in range(1, b):
            term = term * (a + j - 1) / j * ratio
            total += term
        return 1 - total if upper else total


def even_start():
    print("// Made by make_fprob_exact.py --even-start: df1, df2, f, log2 of the plain start, and the exact")
    print("// finite sum of P(F <= f) in the x and y that FProb forms (each rounded to extended), then the")
    print("// exact P(F <= f) itself. Do not edit; rerun the script.")
    for m, n, f in EVEN_START:
        assert m % 2 == 0 or n % 2 == 0
        x, y = engine_x_y(m, n, f)
        base, power = (y, m) if m % 2 else (x, n)
        start = mp.log(mp.mpf(base.numerator) / base.denominator, 2) * power / 2
        assert start < -16382, (m, n, f, start)
        lower = finite_lower(m, n, x, y)
        # The finite sum against the continued fraction, in x and 1 - x, and the tail for the rounded
        # x and y against the exact tail for f.
        with mp.workdps(60):
            xm = mp.mpf(x.numerator) / x.denominator
            check = 1 - ibeta(mp.mpf(n) / 2, mp.mpf(m) / 2, xm)
        assert abs(finite_lower(m, n, x, 1 - x) - check) < mp.mpf(10) ** -30, (m, n, f)
        exact = 1 - upper_tail(f, m, n)
        assert abs(lower - exact) < mp.mpf(10) ** -13, (m, n, f, lower, exact)
        digits = lambda v: mp.nstr(v, 21, min_fixed=-1, max_fixed=1)
        print(f"{{{m}, {n}, {f!r}, {int(mp.floor(start))}, {digits(lower)}L, {digits(exact)}L}},")


if sys.argv[1:] == ["--even-start"]:
    even_start()
else:
    main()
