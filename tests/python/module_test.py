"""meandiff.test and meandiff.table: the worked example, the arguments each refuses by name, the rows
a table answers with the batch's error texts while the others go on, and the numbers' texts."""

import csv
import math
import os
import unittest

import numpy as np
import pandas as pd

import meandiff

EXAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "examples")


def expected_example():
    """The batch's answers to the README's example table, as stored beside it."""
    with open(os.path.join(EXAMPLES, "papers.expected.csv"), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


class WorkedExample(unittest.TestCase):
    def test_the_pooled_worked_example_gives_the_windows_texts_report_and_the_standard_answers(self):
        r = meandiff.test(9, 48, 6, 11, 41, 5)
        self.assertEqual(
            (r.test, r.f, r.prob_f, r.statistic, r.df, r.p, r.verdict, r.error),
            ("pooled", 1.44, 0.289119731701092, 2.84869369397304, 18.0, 0.0106616676096133, "rejected", None),
        )
        self.assertEqual((r.TLabel, r.TValue, r.ProbT, r.DegFree), ("ｔ値", "2.84869369397304", "0.0106616676096133", "18"))
        # The window's report after this calculation, line by line, every line ending with CR LF.
        report = [
            "標本数１\t9", "平均値１\t48", "標準偏差１\t6", "標本数２\t11", "平均値２\t41", "標準偏差２\t5",
            "有意水準\t0.05", "検定方法\t両側検定", "Ｆ値\t1.44", "確率\t0.289119731701092",
            "ｔ値\t2.84869369397304", "確率\t0.0106616676096133", "自由度\t18", "結論",
            "等分散の仮定は棄却されませんでした。", "帰無仮説は有意水準 0.05 で棄却されました。",
            "自由度 18 におけるＰの値は", "0.0106616676096133", "です。",
        ]
        self.assertEqual(r.report, "".join(line + "\r\n" for line in report))
        self.assertEqual(r.Conclusion, "\r\n".join(report[14:]))
        # The standard answers are the batch's for the same row, to the last bit.
        row = expected_example()[0]
        for name in ("diff", "se", "ci_low", "ci_high", "df_exact", "p_exact", "prob_f_exact", "hedges_g"):
            self.assertEqual(getattr(r, name), float(row[name]), name)
        self.assertEqual((r.verdict_exact, r.test_exact), ("rejected", "pooled"))

    def test_a_one_sided_z_test_has_no_f_test_and_an_open_interval(self):
        r = meandiff.test(25, 52, 10, 25, 47, 10, known_sd=True, sided=1)
        row = expected_example()[2]
        self.assertEqual((r.test, r.p, r.f, r.df, r.FValue, r.TLabel, r.KindOfTest), ("z", float(row["p"]), None, None, None, "ｚ値", "片側検定"))
        self.assertEqual((r.ci_low, r.ci_high, r.df_exact), (float(row["ci_low"]), math.inf, None))
        self.assertIn("Ｆ値\t\r\n", r.report)

    def test_a_run_that_stops_answers_with_its_reason_and_the_standard_answers(self):
        r = meandiff.test(12, 3.1, 0, 12, 2.9, 0.4)
        self.assertEqual((r.test, r.p, r.report, r.error), (None, None, None, "floating-point division by zero"))
        self.assertEqual(r.p_exact, float(expected_example()[3]["p_exact"]))

    def test_a_level_or_mu_the_window_has_no_test_for_gives_the_standard_answers_alone(self):
        for options in ({"level": 0.1}, {"mu": 1.5}):
            r = meandiff.test(9, 48, 6, 11, 41, 5, **options)
            self.assertIsNone(r.p, options)
            self.assertIn("the window tests", r.error)
            self.assertIsNotNone(r.p_exact, options)
        # A stated side: the window tests one-sided; R's t.test(alternative = "greater") says 0.964.
        r = meandiff.test(20, 48, 6, 20, 51.5, 6, alternative="greater")
        self.assertEqual((r.KindOfTest, round(r.p_exact, 3)), ("片側検定", 0.964))

    def test_the_result_reads_well_and_cannot_be_changed(self):
        r = meandiff.test(9, 48, 6, 11, 41, 5)
        self.assertIn("p=0.0106616676096133", repr(r))
        self.assertIn("p_exact=0.010661667609613242", repr(r))
        self.assertIn("<td>0.0106616676096133</td>", r._repr_html_())
        with self.assertRaises(AttributeError):
            r.p = 0.5


class BadArguments(unittest.TestCase):
    def test_each_bad_argument_is_refused_by_name(self):
        good = dict(n1=9, mean1=48, sd1=6, n2=11, mean2=41, sd2=5)
        cases = [
            ("n1", {"n1": "9"}, TypeError),
            ("n1", {"n1": True}, TypeError),
            ("n1", {"n1": 9.5}, ValueError),
            ("n1", {"n1": 0}, ValueError),
            ("n2", {"n2": 2**31}, ValueError),
            ("mean1", {"mean1": None}, TypeError),
            ("mean1", {"mean1": math.nan}, ValueError),
            ("sd2", {"sd2": 10**400}, ValueError),
            ("known_sd", {"known_sd": "yes"}, TypeError),
            ("level", {"level": "0.05"}, TypeError),
            ("level", {"level": 1.5}, ValueError),
            ("alternative", {"alternative": "up"}, ValueError),
            ("alternative", {"alternative": 1}, TypeError),
            ("sided", {"sided": 3}, ValueError),
            ("sided", {"sided": 2, "alternative": "greater"}, ValueError),
            ("mu", {"mu": math.inf}, ValueError),
            ("test", {"test": "student"}, ValueError),
        ]
        for name, bad, error in cases:
            with self.subTest(bad=bad), self.assertRaises(error) as caught:
                meandiff.test(**{**good, **bad})
            self.assertTrue(str(caught.exception).startswith(name), str(caught.exception))

    def test_each_bad_table_argument_is_refused_by_name(self):
        frame = pd.DataFrame({"n1": [9], "mean1": [48], "sd1": [6], "n2": [11], "mean2": [41], "sd2": [5]})
        cases = [
            ("frame", [1, 2], {}, TypeError),
            ("the frame has no column sd2", frame.drop(columns="sd2"), {}, ValueError),
            ("the frame has two columns for n1", frame.assign(N1=[3]), {}, ValueError),
            ("columns: 'size' is not", frame, {"columns": {"size": "n1"}}, ValueError),
            ("columns: the frame has no column '例数1'", frame, {"columns": {"n1": "例数1"}}, ValueError),
            ("the frame has a column 'p' already", frame.assign(p=[0.5]), {}, ValueError),
            ("window_only and standard_only", frame, {"window_only": True, "standard_only": True}, ValueError),
            ("threads", frame, {"threads": 0}, ValueError),
            ("level", frame, {"level": 2}, ValueError),
            ("sided", frame, {"sided": 2, "alternative": "less"}, ValueError),
        ]
        for start, data, options, error in cases:
            with self.subTest(start=start), self.assertRaises(error) as caught:
                meandiff.table(data, **options)
            self.assertTrue(str(caught.exception).startswith(start), str(caught.exception))


class Tables(unittest.TestCase):
    def test_each_bad_row_has_the_batchs_error_and_the_rows_after_it_are_answered(self):
        bad = [
            ({"n1": "9.5"}, "'9.5' is not an integer"),
            ({"n1": None}, "n1 is missing"),
            ({"mean1": "NA"}, "mean1 is missing ('NA')"),
            ({"sd1": "abc"}, "'abc' is not a number"),
            ({"mean2": "1e400"}, "'1e400' is beyond the range of numbers (floating-point overflow)"),
            ({"n2": 0}, "the sample size is too small (below 1)"),
            ({"sd1": 0}, "floating-point division by zero"),
            ({"known_sd": "yes"}, "known_sd must be 0 or 1, not 'yes'"),
            ({"level": "1.5"}, "level must be a number between 0 and 1, not '1.5'"),
            ({"sided": 3}, "sided must be 1 or 2, not '3'"),
            ({"alternative": "up"}, "alternative must be two-sided, greater or less, not 'up'"),
        ]
        good = {"n1": 9, "mean1": 48, "sd1": 6, "n2": 11, "mean2": 41, "sd2": 5,
                "known_sd": None, "level": None, "sided": None, "alternative": None}
        rows = []
        for change, _ in bad:
            rows += [{**good, **change}, good]
        out = meandiff.table(pd.DataFrame(rows, dtype=object))
        for i, (change, error) in enumerate(bad):
            with self.subTest(change=change):
                self.assertEqual(out["error"][2 * i], error)
                self.assertTrue(math.isnan(out["p"][2 * i]))
                self.assertEqual((out["error"][2 * i + 1], out["p"][2 * i + 1]), (None, 0.0106616676096133))
        # Where the cells read, the standard answers are given though the window's run stopped.
        self.assertEqual(out["test_exact"][12], "welch")

    def test_the_frame_comes_back_whole_with_its_index_and_the_answers_after_it(self):
        frame = pd.read_csv(os.path.join(EXAMPLES, "papers.csv")).set_index("id")
        out = meandiff.table(frame, threads=1)
        self.assertTrue(out.index.equals(frame.index))
        self.assertEqual(list(out.columns[: frame.shape[1]]), list(frame.columns))
        self.assertTrue(out.iloc[:, : frame.shape[1]].equals(frame))
        expected = expected_example()
        self.assertEqual(list(out.columns[frame.shape[1]:]), list(expected[0])[9:])
        self.assertEqual(list(out["p_exact"]), [float(r["p_exact"]) for r in expected])
        self.assertEqual(list(out["error"]), [r["error"] or None for r in expected])
        self.assertEqual(str(out["p"].dtype), "float64")
        # The options and columns= as the batch's: known_sd for every row, and a size by another name.
        renamed = frame.rename(columns={"n1": "例数1"}).drop(columns="known_sd")
        z = meandiff.table(renamed, known_sd=True, standard_only=True, columns={"n1": "例数1"})
        self.assertEqual(list(z["test_exact"]), ["z"] * 4)
        self.assertNotIn("p", z.columns)
        self.assertEqual(len(meandiff.table(frame.iloc[:0]).columns), len(out.columns))

    def test_every_kind_of_frame_comes_back_as_it_was_and_apart_from_the_new_one(self):
        import datetime

        papers = pd.read_csv(os.path.join(EXAMPLES, "papers.csv"))
        n = len(papers)
        kinds = papers.assign(
            text=np.array(["a", None, "c", "d"], dtype=object),
            when=np.array([datetime.datetime(2020, 1, i + 1) for i in range(n)], dtype=object),  # not inferred
            stamp=pd.date_range("2020-01-01", periods=n),
            flag=[True, False, True, False],
            small=np.arange(n, dtype=np.int8),
            single=np.arange(n, dtype=np.float32),
        ).set_axis(pd.Index(list("wxyz"), name="key"))
        repeated = papers.rename(columns={"known_sd": "id"})
        numbered = papers.set_axis(range(papers.shape[1]), axis=1)
        frames = {
            "numpy columns": (kinds, {}),
            "a categorical column": (papers.astype({"id": "category"}), {}),
            "a nullable size": (papers.astype({"n1": "Int64"}), {}),
            "a repeated label": (repeated, {}),
            "labels that are numbers": (numbered, {"columns": dict(zip(meandiff._meandiff.COLUMN_NAMES, range(1, 7)))}),
            "reversed": (kinds.iloc[::-1], {}),
            "no rows": (kinds.iloc[:0], {}),
        }
        for name, (frame, options) in frames.items():
            with self.subTest(frame=name):
                before = frame.copy()
                out = meandiff.table(frame, threads=1, **options)
                k = frame.shape[1]
                self.assertTrue(out.index.equals(frame.index) and out.index.name == frame.index.name)
                self.assertEqual(list(out.columns[:k]), list(frame.columns))
                self.assertEqual(list(out.dtypes[:k]), list(frame.dtypes))
                self.assertTrue(out.iloc[:, :k].equals(frame))
                self.assertEqual(list(out.columns[k:]), list(meandiff._meandiff.WINDOW_COLUMNS) + ["error"]
                                 + list(meandiff._meandiff.STANDARD_COLUMNS))
                if not len(frame):
                    continue
                self.assertEqual(list(out["p_exact"].notna()), [True] * 4)
                # The new frame holds copies: changing its cells in place leaves the frame as it was.
                for i in range(k):
                    out.iat[0, i] = out.iat[1, i]
                self.assertTrue(frame.equals(before))
                self.assertFalse(out.iloc[:, :k].equals(frame))

    def test_numbers_are_read_as_to_csv_writes_them(self):
        # A size column of floats is refused quoting the text numpy writes for each, as to_csv does.
        rng = np.random.default_rng(7)
        doubles = rng.integers(0, 2**64, 4000, dtype=np.uint64).view(np.float64)
        doubles = np.concatenate([doubles[np.isfinite(doubles)], [1e16, 1e15 + 0.5, 1e-4, 9.999e-5, -0.0, 0.1]])
        singles = rng.integers(0, 2**32, 4000, dtype=np.uint32).view(np.float32)
        singles = np.concatenate([singles[np.isfinite(singles)], np.float32([1e-4, 1e16, 0.1, 3e38])])
        for values in (doubles, singles):
            values = values[values != np.round(values)]  # whole numbers are sizes, or beyond them
            n = len(values)
            frame = pd.DataFrame({"n1": values, "mean1": [1.0] * n, "sd1": [1.0] * n,
                                  "n2": [5] * n, "mean2": [2.0] * n, "sd2": [1.0] * n})
            out = meandiff.table(frame, window_only=True)
            expected = [f"'{text}' is not an integer" for text in values.astype(str)]
            self.assertEqual(list(out["error"]), expected)


if __name__ == "__main__":
    unittest.main()
