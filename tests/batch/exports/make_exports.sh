#!/usr/bin/env bash
# Writes the same small table of summary statistics as R and pandas write it, for the batch's tests
# of reading their exports (tests/batch/exports_test.cpp). Run once by hand where R and pandas are
# installed (Debian: r-base-core, python3-pandas); the tests read the files as they are stored and
# need neither.
#   tests/batch/exports/make_exports.sh
set -euo pipefail
cd "$(dirname "$0")"

Rscript --vanilla - <<'R'
d <- data.frame(
    id = c("Tanaka 2019, table 2", 'a "q" b', 'say "hi"', "x", "y", "missing n2"),
    n1 = c(9, 100000, 25, 12, 10, 10),
    mean1 = c(48, 0.4602660221324473, 52, 3.1, 10, 10),
    sd1 = c(6, 1, 10, 0.4, 1, 1),
    n2 = c(11, 200000, 25, 12, 10, NA),
    mean2 = c(41, 0.45, 47, 2.9, 12, 12),
    sd2 = c(5, 1.1, 10, 0.4, 4, 4),
    known_sd = c(0, 0, 1, NA, 0, 0),
    level = c(0.05, 0.01, 0.05, 0.1, NA, 0.05),
    sided = c(2, 2, 1, NA, 1, 2),
    alternative = c("two.sided", NA, "greater", NA, "less", NA),
    mu = c(0, 0, 0, 0, -1.5, 0),
    stringsAsFactors = FALSE)
write.csv(d, "r_write_csv.csv")
write.csv2(d, "r_write_csv2.csv")
# write.table escapes the quotes inside a field with a backslash by default.
write.table(d, "r_write_table.tsv", sep = "\t", row.names = FALSE)
R

/usr/bin/python3 - <<'PY'
import numpy as np
import pandas as pd
d = pd.DataFrame({
    "id": ["Tanaka 2019, table 2", 'a "q" b', 'say "hi"', "x", "y", "missing n2"],
    "n1": [9, 100000, 25, 12, 10, 10],
    "mean1": [48, 0.4602660221324473, 52, 3.1, 10, 10],
    "sd1": [6, 1, 10, 0.4, 1, 1],
    "n2": [11, 200000, 25, 12, 10, np.nan],
    "mean2": [41, 0.45, 47, 2.9, 12, 12],
    "sd2": [5, 1.1, 10, 0.4, 4, 4],
    "known_sd": [0, 0, 1, np.nan, 0, 0],
    "level": [0.05, 0.01, 0.05, 0.1, np.nan, 0.05],
    "sided": [2, 2, 1, np.nan, 1, 2],
    "alternative": ["two-sided", None, "greater", None, "less", None],
    "mu": [0, 0, 0, 0, -1.5, 0],
})
d.to_csv("pandas_na_rep.csv", na_rep="NA")
d.to_csv("pandas_float_format.csv", float_format="%.3f")
PY
