#!/usr/bin/python3
"""Writes reference.csv: the standard answers of meandiff-batch for a few rows, computed by peers.

The p values come from scipy (Debian 12's python3-scipy 1.10), as analysts get them:
scipy.stats.ttest_ind_from_stats for the pooled (equal_var=True) and Welch (equal_var=False) t tests,
one-sided with the alternative in the observed direction, and scipy.stats.norm for the z test.
Everything else comes from mpmath (python3-mpmath 1.2) at 40 digits, rounded once to double:
scipy 1.10's t quantile (cephes stdtri) is off by up to 3e-10 relative, its F tail at 1e5 degrees
of freedom by 1e-10, and exp(gammaln - gammaln) loses 1e-10 to cancellation at large df, all more
than the 1e-12 the test allows. The test is chosen as the window chooses it: z with known SDs,
otherwise pooled when the variance-ratio p exceeds 0.025 and Welch when it does not. Rerun with
    /usr/bin/python3 tests/batch/make_reference.py > tests/batch/reference.csv
"""
import csv
import sys

import mpmath as mp
from scipy import stats

mp.mp.dps = 40
HALF = mp.mpf(1) / 2


def t_upper_point(tail, df):
    """The t with P(T > t) = tail for df degrees of freedom."""
    df = mp.mpf(df)
    sf = lambda t: mp.betainc(df / 2, HALF, 0, df / (df + t * t), regularized=True) / 2
    return mp.findroot(lambda t: sf(t) - tail, float(stats.t.isf(float(tail), float(df))))


def f_upper_tail(f, dfn, dfd):
    dfn, dfd = mp.mpf(dfn), mp.mpf(dfd)
    return mp.betainc(dfd / 2, dfn / 2, 0, dfd / (dfd + dfn * f), regularized=True)

# id, n1, mean1, sd1, n2, mean2, sd2, known_sd, level, sided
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
]


def answers(n1, m1, s1, n2, m2, s2, known, level, sided):
    n1, n2 = mp.mpf(n1), mp.mpf(n2)
    v1, v2 = mp.mpf(s1) ** 2, mp.mpf(s2) ** 2
    diff = mp.mpf(m1) - mp.mpf(m2)
    alternative = "two-sided" if sided == 2 else ("greater" if diff >= 0 else "less")
    prob_f = None
    if not known and n1 >= 2 and n2 >= 2:
        top, bottom = (v1, v2) if v1 > v2 else (v2, v1)
        dfn, dfd = (n1 - 1, n2 - 1) if v1 > v2 else (n2 - 1, n1 - 1)
        prob_f = mp.mpf(0) if bottom == 0 else f_upper_tail(top / bottom, dfn, dfd)
    if known:
        test = "z"
    elif prob_f is None:
        test = "pooled"  # a size of 1 on top: the window keeps equal variances
    else:
        test = "pooled" if prob_f > 0.025 else "welch"

    df = hedges = None
    if test == "z":
        se = mp.sqrt(v1 / n1 + v2 / n2)
        p = sided * stats.norm.sf(float(abs(diff) / se))
        point = mp.sqrt(2) * mp.erfinv(1 - mp.mpf(level))
    else:
        sp = mp.sqrt(((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2))
        if test == "pooled":
            df = n1 + n2 - 2
            se = sp * mp.sqrt(1 / n1 + 1 / n2)
        else:
            a, b = v1 / n1, v2 / n2
            df = (a + b) ** 2 / (a * a / (n1 - 1) + b * b / (n2 - 1))
            se = mp.sqrt(a + b)
        p = stats.ttest_ind_from_stats(m1, abs(s1), int(n1), m2, abs(s2), int(n2), equal_var=(test == "pooled"),
                                       alternative=alternative).pvalue
        point = t_upper_point(mp.mpf(level) / 2, df)
        nu = n1 + n2 - 2
        hedges = diff / sp * mp.gamma(nu / 2) / (mp.sqrt(nu / 2) * mp.gamma((nu - 1) / 2))
    return [diff, se, diff - point * se, diff + point * se, df, p, prob_f, hedges]


out = csv.writer(sys.stdout, lineterminator="\n")
out.writerow(["id", "n1", "mean1", "sd1", "n2", "mean2", "sd2", "known_sd", "level", "sided", "exp_diff", "exp_se",
              "exp_ci_low", "exp_ci_high", "exp_df_exact", "exp_p_exact", "exp_prob_f_exact", "exp_hedges_g"])
for row in ROWS:
    values = answers(*row[1:])
    out.writerow(list(row) + ["" if v is None else repr(float(v)) for v in values])
