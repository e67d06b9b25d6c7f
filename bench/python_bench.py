#!/usr/bin/python3
"""meandiff.table against scipy on a million rows, timed by hand (not a test):

    PYTHONPATH=build/python bench/python_bench.py [ROWS]
    PYTHONPATH=build/python taskset -c 0 bench/python_bench.py       # one core
    PYTHONPATH=build/python taskset -c 0,1 bench/python_bench.py     # two cores

It times the standard answers alone (table(frame, standard_only=True)) against scipy's vectorised
ttest_ind_from_stats on the same columns, and against scipy computing the same answers (the
F-test's tail, both t tests and the choice between them, the interval, Hedges' g); then the full
table, the window's answers too, on one thread and on every core the process may use. Sizes are
those of summary tables (2 to 500 per sample). Each figure is the best of three runs. Needs
Debian's python3-scipy.
"""

import os
import sys
import time

import numpy as np
import pandas as pd
from scipy import stats

import meandiff


def frame_of(rows, seed=1):
    rng = np.random.default_rng(seed)
    return pd.DataFrame({
        "n1": rng.integers(2, 501, rows), "mean1": rng.normal(50, 10, rows), "sd1": rng.uniform(1, 20, rows),
        "n2": rng.integers(2, 501, rows), "mean2": rng.normal(50, 10, rows), "sd2": rng.uniform(1, 20, rows),
    })


def scipy_t_test(f):
    return stats.ttest_ind_from_stats(f.mean1, f.sd1, f.n1, f.mean2, f.sd2, f.n2, equal_var=False)


def scipy_same_answers(f, level=0.05):
    """What table(standard_only=True) gives, the way an analyst writes it with scipy."""
    n1, n2 = f.n1.to_numpy(float), f.n2.to_numpy(float)
    v1, v2 = f.sd1.to_numpy() ** 2, f.sd2.to_numpy() ** 2
    diff = f.mean1.to_numpy() - f.mean2.to_numpy()
    first = v1 > v2
    ratio = np.where(first, v1 / v2, v2 / v1)
    prob_f = stats.f.sf(ratio, np.where(first, n1 - 1, n2 - 1), np.where(first, n2 - 1, n1 - 1))
    pooled_var = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2)
    se_pooled = np.sqrt(pooled_var * (1 / n1 + 1 / n2))
    a, b = v1 / n1, v2 / n2
    se_welch = np.sqrt(a + b)
    df_welch = (a + b) ** 2 / (a**2 / (n1 - 1) + b**2 / (n2 - 1))
    welch = prob_f <= 0.025
    se = np.where(welch, se_welch, se_pooled)
    df = np.where(welch, df_welch, n1 + n2 - 2)
    p = 2 * stats.t.sf(np.abs(diff / se), df)
    half = stats.t.ppf(1 - level / 2, df) * se
    j = 1 - 3 / (4 * (n1 + n2) - 9)
    g = diff / np.sqrt(pooled_var) * j
    return diff, se, diff - half, diff + half, df, p, prob_f, g, p < level


def best(run, repeats=3):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    cores = len(os.sched_getaffinity(0))
    f = frame_of(rows)
    print(f"{rows:,} rows, sizes 2 to 500, {cores} core(s) for this process")
    reference = best(lambda: scipy_t_test(f))
    cases = [
        ("scipy ttest_ind_from_stats (Welch t and p only)", lambda: scipy_t_test(f)),
        ("scipy, the same standard answers", lambda: scipy_same_answers(f)),
        ("table(standard_only=True), 1 thread", lambda: meandiff.table(f, standard_only=True, threads=1)),
        (f"table(standard_only=True), {cores} thread(s)", lambda: meandiff.table(f, standard_only=True)),
        ("table(), 1 thread", lambda: meandiff.table(f, threads=1)),
        (f"table(), {cores} thread(s)", lambda: meandiff.table(f)),
    ]
    print(f"{'':52} {'seconds':>8} {'rows/s':>12} {'vs scipy':>9}")
    for name, run in cases:
        seconds = reference if run is cases[0][1] else best(run)
        print(f"{name:52} {seconds:8.3f} {rows / seconds:12,.0f} {reference / seconds:8.2f}x")


if __name__ == "__main__":
    main()
