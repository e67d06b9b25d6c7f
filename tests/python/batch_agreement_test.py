"""meandiff.table against meandiff-batch: 5,000 random rows, good and bad, as a frame and as the CSV
file to_csv writes of it, give the same answers (the standard ones equal as doubles, the window's to
the digits the batch writes) and the same error texts, in English and in Japanese.

MEANDIFF_BATCH names the batch program."""

import csv
import io
import math
import os
import struct
import subprocess
import unittest

import numpy as np
import pandas as pd

import meandiff

ROWS = 5000
NUMBERS = ("f", "prob_f", "statistic", "df", "p", "diff", "se", "ci_low", "ci_high", "df_exact", "p_exact",
           "prob_f_exact", "hedges_g")
TEXTS = ("test", "verdict", "error", "verdict_exact", "test_exact")


def random_frame(seed):
    """Rows of every kind: sizes from 1 to 2*10^5 and beyond 32 bits, means and SDs of every
    magnitude (subnormal, huge, negative zero), equal variances and zero SDs, known SDs, the window's
    levels and others, mu, both sides and stated alternatives, missing values, and cells the batch
    refuses; each column in a type pandas holds such data in (objects, int64, float64, float32)."""
    rng = np.random.default_rng(seed)
    n = ROWS

    def pick(values, p=None):
        return rng.choice(np.array(values, dtype=object), n, p=p)

    def some(column, values, share):
        where = rng.random(n) < share
        column = column.astype(object)
        column[where] = pick(values)[where]
        return column

    sizes = rng.integers(1, 300, n)
    large = rng.random(n) < 0.01
    sizes[large] = rng.integers(300, 200_000, n)[large]
    n1 = some(sizes, ["9.5", "abc", None, "NA", "1e+05", " 10", "10 ", "９", "0", "-3", "2147483648", 1, "1.5e3"], 0.03)
    n2 = rng.integers(1, 300, n).astype(np.float64)
    n2[rng.random(n) < 0.02] = np.nan
    odd = rng.random(n) < 0.02
    n2[odd] = rng.integers(0, 2**64, n, dtype=np.uint64).view(np.float64)[odd]  # mostly refused, quoted
    scale = 10.0 ** rng.integers(-6, 7, n)
    mean1 = rng.normal(50, 10, n) * scale
    extreme = rng.random(n) < 0.01
    mean1[extreme] = np.array([1e-320, -0.0, 1e300, -1e300, np.nan])[rng.integers(0, 5, n)][extreme]
    mean2 = some(mean1 + rng.normal(0, 5, n) * scale, ["x", "5 ", "1e400", "４８．５", "-.5", "1E", "NaN"], 0.02)
    sd1 = np.abs(rng.normal(5, 3, n)) * scale
    sd1[rng.random(n) < 0.02] = 0.0
    sd2 = (np.abs(rng.normal(5, 3, n)) * scale).astype(np.float32)
    same = rng.random(n) < 0.05
    sd2[same] = sd1[same].astype(np.float32)
    sd2[rng.random(n) < 0.01] = 0
    known = pick([None, True, False, "1", "0", "yes", "1.0", "NA"], p=[0.6, 0.1, 0.1, 0.05, 0.05, 0.04, 0.03, 0.03])
    level = pick([np.nan, 0.05, 0.01, 0.1, 0.2, 1.5, 0.0], p=[0.5, 0.2, 0.15, 0.06, 0.05, 0.02, 0.02]).astype(np.float64)
    sided = pick([np.nan, 1.0, 2.0, 3.0], p=[0.5, 0.25, 0.23, 0.02]).astype(np.float64)
    alternative = pick([None, "two-sided", "greater", "less", "two.sided", "up"], p=[0.7, 0.08, 0.08, 0.08, 0.04, 0.02])
    mu = np.zeros(n, dtype=np.float32)
    shifted = rng.random(n) < 0.1
    mu[shifted] = rng.normal(0, 3, n).astype(np.float32)[shifted]
    ids = np.array([f'row {i}, "{seed}"' for i in range(n)], dtype=object)
    return pd.DataFrame({"id": ids, "n1": n1, "mean1": mean1, "sd1": sd1, "n2": n2, "mean2": mean2, "sd2": sd2,
                         "known_sd": known, "level": level, "sided": sided, "alternative": alternative, "mu": mu})


def batch(frame, language, *options):
    """The batch's output table for the CSV that to_csv writes of frame, as texts by column."""
    env = {**os.environ, "LC_ALL": language}
    run = subprocess.run([os.environ["MEANDIFF_BATCH"], *options], input=frame.to_csv(index=False).encode(),
                         capture_output=True, env=env, check=False)
    assert run.returncode in (0, 1), run.stderr.decode()
    rows = list(csv.reader(io.StringIO(run.stdout.decode(), newline="")))
    return {name: [row[i] for row in rows[1:]] for i, name in enumerate(rows[0])}


def bits(value):
    return struct.pack("<d", value)


class AgainstTheBatch(unittest.TestCase):
    def setUp(self):
        self.frame = random_frame(32)
        self.language = os.environ.get("LC_ALL")

    def tearDown(self):
        os.environ.pop("LC_ALL", None)
        if self.language is not None:
            os.environ["LC_ALL"] = self.language

    def assertSameAnswers(self, ours, theirs, names):
        for name in names:
            for row, (mine, text) in enumerate(zip(ours[name], theirs[name])):
                if name in TEXTS:
                    same = mine == (text or None)
                elif text == "":
                    same = math.isnan(mine)
                else:  # the batch's text read to the nearest double, as numpy reads it
                    same = bits(mine) == bits(float(text))
                if not same:
                    self.fail(f"{name} of row {row}: {mine!r} here, {text!r} from the batch\n{self.frame.iloc[row]}")

    def test_random_rows_give_the_batchs_answers_bit_for_bit(self):
        ours = meandiff.table(self.frame)
        theirs = batch(self.frame, "C.UTF-8")
        self.assertEqual(list(ours.columns), list(theirs))
        self.assertEqual(len(ours), ROWS)
        self.assertSameAnswers(ours, theirs, NUMBERS + TEXTS)
        # Enough of each kind to mean something.
        errors = ours["error"].notna() & ours["p"].isna()
        self.assertGreater(errors.sum(), 300)
        self.assertGreater(ours["p"].notna().sum(), 2500)
        self.assertGreater((ours["test"] == "welch").sum(), 100)
        self.assertGreater(ours["p_exact"].notna().sum(), 3500)

    def test_the_error_texts_are_the_batchs_in_japanese_and_with_each_option(self):
        os.environ["LC_ALL"] = "ja_JP.UTF-8"
        ours = meandiff.table(self.frame, threads=1)
        self.assertSameAnswers(ours, batch(self.frame, "ja_JP.UTF-8"), ("error",))
        self.assertIn("の値がありません", " ".join(ours["error"].dropna()))
        del os.environ["LC_ALL"]
        # The options as the batch's command line gives them, on rows without those columns.
        plain = self.frame.drop(columns=["known_sd", "level", "sided", "alternative", "mu"])
        for options, arguments in [
            ({"level": 0.01, "sided": 1, "test": "welch"}, ["--level=0.01", "--sided=1", "--test=welch"]),
            ({"known_sd": True, "mu": 0.5, "standard_only": True}, ["--known-sd=1", "--mu=0.5", "--standard-only"]),
            ({"test": "pooled", "window_only": True}, ["--test=pooled", "--window-only"]),
        ]:
            with self.subTest(options=options):
                ours = meandiff.table(plain, **options)
                theirs = batch(plain, "C.UTF-8", *arguments)
                self.assertEqual(list(ours.columns), list(theirs))
                self.assertSameAnswers(ours, theirs, [name for name in NUMBERS + TEXTS if name in ours])

    def test_the_standard_answers_alone_read_numbers_as_the_batch_reads_their_texts(self):
        # Columns of numbers hand their values over without their texts when only the standard
        # answers are asked: the same answers and errors as the batch reading what to_csv writes.
        frame = self.frame.copy()
        frame["mean1"] = frame["mean1"].astype(np.float64)
        frame["sd2"] = frame["sd2"].astype(np.float64)  # float32's digits are no double's: via the text
        frame["n1"] = pd.to_numeric(frame["n1"], errors="coerce").fillna(2**40).astype(np.int64)
        ours = meandiff.table(frame, standard_only=True)
        theirs = batch(frame, "C.UTF-8", "--standard-only")
        self.assertEqual(list(ours.columns), list(theirs))
        self.assertSameAnswers(ours, theirs, [name for name in NUMBERS + TEXTS if name in ours])
        self.assertGreater(ours["p_exact"].notna().sum(), 3500)


if __name__ == "__main__":
    unittest.main()
