#!/usr/bin/python3
"""Writes the standard answers' reference tables, computed independently of Boost at 40 digits.

reference.csv: rows of summary statistics and the standard answers meandiff-batch must give for them.
standard/prob_f_reference.csv: the variance-ratio tail for sizes up to 2^31 - 1, too slow for a whole batch
row, where the window's own run takes seconds.

Every value comes from mpmath (Debian 12's python3-mpmath) and is rounded once to double. The
inputs are the doubles nearest the texts. The F and t tails are integrals of their densities by
mpmath's quadrature, split around the mean and near the end of the range, and scaled so that tiny
tails keep their relative precision (mpmath's own betainc does not converge at large parameters).
The variance ratio is the ratio of the squared SDs as double arithmetic forms it, as R's pf and
scipy's f.sf receive it (after the program's exact power-of-two scaling, which makes no difference
where the squares are normal doubles); everything else is exact in the inputs. The test is chosen as
the window chooses it: z with known SDs, otherwise pooled when the variance-ratio tail exceeds 0.025
(or cannot be computed) and Welch when it does not. A one-sided test looks toward the observed
difference, unless the row states its alternative, and its interval is bounded on that side only,
as R's t.test gives it with an alternative; the verdict is whether p is below the level. The p
values are checked against scipy (python3-scipy 1.10) wherever scipy gives one above 1e-290; a
difference above 1e-11 is reported on standard error. Rerun with
    /usr/bin/python3 tests/batch/make_reference.py tests/batch
"""
import csv
import math
import os
import sys
import warnings

import mpmath as mp
from scipy import stats

mp.mp.dps = 40
HALF = mp.mpf(1) / 2
INF = float("inf")


def _from_zero(a, b, x, ln_beta):
    """The integral of t^(a-1) (1-t)^(b-1) / B(a, b) over [0, x]."""
    if x == 0:
        return mp.mpf(0)
    log_g = lambda t: (a - 1) * mp.log(t) + (b - 1) * mp.log1p(-t)
    mean = a / (a + b)
    sd = mp.sqrt(a * b / ((a + b) ** 2 * (a + b + 1)))
    points = {mean + k * sd for k in (-200, -80, -40, -20, -10, -5, -2, -1, 0, 1, 2, 5, 10, 20, 40)}
    points |= {x * (1 - mp.mpf(10) ** -k) for k in range(1, 25)}
    points |= {x * mp.mpf(10) ** -k for k in range(1, 25)}
    split = [mp.mpf(0)] + sorted(p for p in points if 0 < p < x) + [x]
    # mpmath's quadrature stops at an absolute tolerance: integrate over v = t / x, scaled by the
    # integrand at x, so that the integral is of order 1.
    top = log_g(x)
    return mp.quad(lambda v: mp.exp(log_g(x * v) - top), [p / x for p in split]) * x * mp.exp(top - ln_beta)


def beta_pair(a, b, x, y):
    """(I_x(a, b), 1 - I_x(a, b)) for y = 1 - x given exactly; the smaller side is integrated."""
    a, b = mp.mpf(a), mp.mpf(b)
    ln_beta = mp.loggamma(a) + mp.loggamma(b) - mp.loggamma(a + b)
    if x <= a / (a + b):
        low = _from_zero(a, b, x, ln_beta)
        return low, 1 - low
    high = _from_zero(b, a, y, ln_beta)
    return 1 - high, high


def f_upper(ratio, df_top, df_bottom):
    """P(F > ratio) for F(df_top, df_bottom)."""
    m, n, f = mp.mpf(df_top), mp.mpf(df_bottom), mp.mpf(ratio)
    return beta_pair(m / 2, n / 2, m * f / (n + m * f), n / (n + m * f))[1]


def t_upper(t, df):
    """P(T > t) for Student's t with df degrees of freedom, t >= 0."""
    df, t = mp.mpf(df), mp.mpf(t)
    return beta_pair(df / 2, HALF, df / (df + t * t), t * t / (df + t * t))[0] / 2


def t_upper_point(tail, df):
    """The t with P(T > t) = tail."""
    start = float(stats.t.isf(float(tail), float(df)))
    return mp.findroot(lambda t: t_upper(t, df) - tail, start)


def ilogb(v):
    return math.frexp(v)[1] - 1


def prob_f(n1, s1, n2, s2):
    """The variance-ratio tail, larger variance on top (sample 2 on a tie); None where it has none."""
    if n1 < 2 or n2 < 2 or (s1 == 0 and s2 == 0):
        return None
    e = ilogb(max(abs(s1), abs(s2)))
    t1, t2 = math.ldexp(s1, -e), math.ldexp(s2, -e)
    v1, v2 = t1 * t1, t2 * t2  # double arithmetic, as the program and R form them
    one_on_top = v1 > v2
    top, bottom = (v1, v2) if one_on_top else (v2, v1)
    sd_top, sd_bottom = (t1, t2) if one_on_top else (t2, t1)
    df_top, df_bottom = (n1 - 1, n2 - 1) if one_on_top else (n2 - 1, n1 - 1)
    if bottom >= sys.float_info.min:
        ratio = mp.mpf(top / bottom)
    elif sd_bottom == 0:
        return mp.mpf(0)
    else:  # beyond the double range: exact
        ratio = mp.mpf(sd_top) ** 2 / mp.mpf(sd_bottom) ** 2
    return f_upper(ratio, df_top, df_bottom)


# id, n1, mean1, sd1, n2, mean2, sd2, known_sd, level, sided[, alternative]
ROWS = [
    ("pooled, worked example", 9, 48, 6, 11, 41, 5, 0, 0.05, 2),
    ("welch", 10, 10, 1, 10, 12, 4, 0, 0.05, 2),
    ("welch, one-sided, 0.01", 10, 10, 1, 10, 12, 4, 0, 0.01, 1),
    ("welch, fractional df", 12, 3.1, 0.5, 30, 2.9, 1.7, 0, 0.05, 1),
    ("pooled, negative difference, one-sided", 10, 4, 3, 12, 5, 2, 0, 0.05, 1),
    ("pooled, negative SDs", 10, 5, -2, 12, 4, -3, 0, 0.01, 2),
    ("pooled, p near 1e-264", 50, 100, 1, 50, 0, 1, 0, 0.05, 2),
    ("pooled, large sizes", 3000, 0.05, 1, 3000, 0, 1.02, 0, 0.05, 2),
    ("pooled, size 1 on top", 1, 0, 3, 8, 1, 2, 0, 0.05, 2),
    ("welch, one SD zero", 12, 3.1, 0, 12, 2.9, 0.4, 0, 0.05, 2),
    ("z, worked example", 25, 52, 10, 25, 47, 10, 1, 0.05, 1),
    ("z, 0.01", 25, 52, 10, 25, 47, 10, 1, 0.01, 2),
    ("z, p near 1e-197", 25, 8.48528137423857, 1, 25, 0, 1, 1, 0.05, 2),
    ("z, p near 1e-250", 25, 9.6, 1, 25, 0, 1, 1, 0.05, 1),
    ("z beyond the window's overflow", 25, 30.4, 1, 25, 0, 1, 1, 0.05, 2),
    ("pooled, df 1, small t", 2, 0.00005, 1, 1, 0, 1, 0, 0.05, 1),
    ("pooled, df 1", 1, 0, 3, 2, 1, 2, 0, 0.05, 2),
    ("tied variances, sample 2 on top", 5, 1, 2, 20, 0, 2, 0, 0.05, 2),
    ("z, one-sided, negative difference", 40, 1.5, 2, 30, 2.5, 1.5, 1, 0.01, 1),
    ("pooled, one-sided, difference 0", 8, 3, 1, 9, 3, 1.2, 0, 0.05, 1),
    ("SDs near 1e-160", 10, 1e-160, 1e-160, 10, 0, 1.3e-160, 0, 0.05, 2),
    ("SDs of 1e160", 10, 1e160, 1e160, 10, 0, 1e160, 0, 0.05, 2),
    ("welch, SDs of 1e80", 10, 1e80, 1e80, 10, 0, 1e79, 0, 0.05, 2),
    ("welch, prob_f subnormal", 31, 0, 4e10, 31, 0, 1, 0, 0.05, 2),
    ("pooled, p subnormal", 16, 5e10, 1, 16, 0, 1, 0, 0.05, 2),
    ("z, p subnormal", 25, 10.7, 1, 25, 0, 1, 1, 0.05, 2),
    ("welch, sizes 10^5", 100001, 0.01, 1, 100001, 0, 1.05, 0, 0.05, 2),
    ("welch, sizes 10^6", 1000001, 0.003, 1, 200001, 0, 1.01, 0, 0.05, 1),
    # A side stated in advance, as R's t.test(alternative = ...) takes it, also away from the observed
    # difference, where p is above one half.
    ("pooled, greater, away from the difference", 20, 48, 6, 20, 51.5, 6, 0, 0.05, 1, "greater"),
    ("pooled, less, toward the difference", 20, 48, 6, 20, 51.5, 6, 0, 0.05, 1, "less"),
    ("welch, small, two-sided stated", 6, 4.14, 4, 6, 0, 1, 0, 0.05, 2, "two-sided"),
    ("welch, less, away from the difference", 10, 12, 4, 10, 10, 1, 0, 0.01, 1, "less"),
    ("z, greater, away from the difference", 25, 47, 10, 25, 52, 10, 1, 0.05, 1, "greater"),
    ("pooled, df 1, greater, away", 2, 0, 1, 1, 0.3, 1, 0, 0.05, 1, "greater"),
    ("pooled, greater, p near 1 - 1e-20", 50, 0, 1, 50, 2, 1, 0, 0.05, 1, "greater"),
]


def answers(n1, m1, s1, n2, m2, s2, known, level, sided, alternative=""):
    pf = None if known else prob_f(n1, s1, n2, s2)
    test = "z" if known else ("pooled" if pf is None or pf > 0.025 else "welch")
    n1, n2 = mp.mpf(n1), mp.mpf(n2)
    v1, v2 = mp.mpf(s1) ** 2, mp.mpf(s2) ** 2
    diff = mp.mpf(m1) - mp.mpf(m2)
    if not alternative:  # the window's way: two-sided, or toward the observed difference
        alternative = "two-sided" if sided == 2 else ("greater" if diff >= 0 else "less")
    sign = {"two-sided": 0, "greater": 1, "less": -1}[alternative]
    tail = mp.mpf(level) / 2 if sign == 0 else mp.mpf(level)
    df = hedges = None
    if test == "z":
        se = mp.sqrt(v1 / n1 + v2 / n2)
        if sign == 0:
            p = mp.erfc(abs(diff) / se / mp.sqrt(2))
            peer = 2 * stats.norm.sf(float(abs(diff) / se))
        else:  # P(Z > z) for greater, P(Z < z) for less
            p = mp.erfc(sign * diff / se / mp.sqrt(2)) / 2
            peer = stats.norm.sf(float(sign * diff / se))
        point = mp.sqrt(2) * mp.erfinv(1 - 2 * tail)
    else:
        sp = mp.sqrt(((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2))
        if test == "pooled":
            df = n1 + n2 - 2
            se = sp * mp.sqrt(1 / n1 + 1 / n2)
        else:
            a, b = v1 / n1, v2 / n2
            df = (a + b) ** 2 / (a * a / (n1 - 1) + b * b / (n2 - 1))
            se = mp.sqrt(a + b)
        t = diff / se
        if sign == 0:
            p = 2 * t_upper(abs(t), df)
        elif sign * t >= 0:
            p = t_upper(sign * t, df)
        else:  # the side away from the statistic
            p = 1 - t_upper(-sign * t, df)
        point = t_upper_point(tail, df)
        nu = n1 + n2 - 2
        if nu >= 2 and sp > 0:
            hedges = diff / sp * mp.gamma(nu / 2) / (mp.sqrt(nu / 2) * mp.gamma((nu - 1) / 2))
        with warnings.catch_warnings():  # scipy warns where a square overflows; its p is then NaN
            warnings.simplefilter("ignore")
            peer = stats.ttest_ind_from_stats(m1, abs(s1), int(n1), m2, abs(s2), int(n2),
                                              equal_var=(test == "pooled"), alternative=alternative).pvalue
    if math.isfinite(peer) and peer > 1e-290 and abs(peer - p) > 1e-11 * p:
        print(f"n {int(n1)}, {int(n2)}, SDs {s1}, {s2}: scipy's p {peer!r} differs from {mp.nstr(p, 17)}",
              file=sys.stderr)
    if sign == 0:
        low, high = diff - point * se, diff + point * se
    elif sign > 0:
        low, high = diff - point * se, INF
    else:
        low, high = -INF, diff + point * se
    return [diff, se, low, high, df, p, pf, hedges], "rejected" if p < level else "not rejected"


# id, n1, sd1, n2, sd2: the variance-ratio tail at every size, in each of the program's working
# precisions (double up to df 1,000, extended up to 10^6, 113 bits beyond), from 0.5 down to subnormals.
F_ROWS = [("equal SDs, size %d" % n, n, 1, n, 1)
          for n in (2, 3, 4, 11, 1001, 1002, 100001, 1000001, 10000001, 1000000001, 2147483647)] + [
    ("tied variances, sample 2 on top", 5, 2, 20, 2),
    ("sizes 9 and 11", 9, 6, 11, 5),
    ("sizes 1001 and 1001", 1001, 1.05, 1001, 1),
    ("sizes 1001 and 21, far tail", 1001, 1, 21, 9),
    ("sizes 2 and 1001", 2, 3, 1001, 1),
    ("sizes 100001 and 100001", 100001, 1.003, 100001, 1),
    ("sizes 100001 and 1000001", 100001, 1, 1000001, 1.001),
    ("sizes 1000001 and 1000001, tail 1e-10", 1000001, 1.0064, 1000001, 1),
    ("sizes 1000001 and 11", 1000001, 1.7, 11, 1),
    ("sizes 10000001 and 100000001", 10000001, 1.0005, 100000001, 1),
    ("sizes 1000000001 and 1000000001", 1000000001, 1.00003, 1000000001, 1),
    ("sizes 1000000001 and 300000001", 1000000001, 1.0003, 300000001, 1),
    ("sizes 11 and 2147483647", 11, 1.5, 2147483647, 1),
    ("sizes 2147483647 and 1000001", 2147483647, 1, 1000001, 1.002),
    ("sizes 31 and 31, tail 7e-302", 31, 2e10, 31, 1),
    ("sizes 31 and 31, subnormal tail", 31, 4e10, 31, 1),
    ("sizes 1001 and 1001, tail 1e-112", 1001, 2.1, 1001, 1),
    ("sizes 2001 and 2001, subnormal tail", 2001, 2.45, 2001, 1),
    ("sizes 10000001 and 10000001, subnormal tail", 10000001, 1.012, 10000001, 1),
    ("squares beyond the double range, normal tail", 2, 1e-150, 2, 1e5),
    ("squares beyond the double range, subnormal tail", 3, 1, 2, 1e160),
    ("SDs near 1e-160", 10, 1e-160, 10, 1.3e-160),
]


def number(v):
    return "" if v is None else repr(float(v))


out_dir = sys.argv[1] if len(sys.argv) > 1 else "."
with open(os.path.join(out_dir, "reference.csv"), "w", newline="") as f:
    out = csv.writer(f, lineterminator="\n")
    out.writerow(["id", "n1", "mean1", "sd1", "n2", "mean2", "sd2", "known_sd", "level", "sided", "alternative",
                  "exp_diff", "exp_se", "exp_ci_low", "exp_ci_high", "exp_df_exact", "exp_p_exact",
                  "exp_prob_f_exact", "exp_hedges_g", "exp_verdict_exact"])
    for row in ROWS:
        row = row + ("",) * (11 - len(row))
        values, verdict = answers(*row[1:])
        out.writerow(list(row) + [number(v) for v in values] + [verdict])
with open(os.path.join(out_dir, "standard", "prob_f_reference.csv"), "w", newline="") as f:
    out = csv.writer(f, lineterminator="\n")
    out.writerow(["id", "n1", "sd1", "n2", "sd2", "exp_prob_f_exact"])
    for row in F_ROWS:
        out.writerow(list(row) + [number(prob_f(*row[1:]))])
