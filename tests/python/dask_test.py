"""meandiff.dask.table on a distributed cluster of two worker processes, over a table split into
several CSV files, gives the frame meandiff.table gives the whole table in one process."""

import glob
import os
import sys
import tempfile
import time
import unittest
import warnings

import dask.dataframe as dd
import numpy as np
import pandas as pd
from distributed import Client, LocalCluster

import meandiff
import meandiff.dask

FILES = 6
ROWS_PER_FILE = 2000


def site(rng):
    """One site's table: sizes, means and SDs, a level and a stated side on some rows, a bad size."""
    n = ROWS_PER_FILE
    frame = pd.DataFrame({
        "study": [f"s{i}" for i in rng.integers(0, 10**6, n)],
        "n1": rng.integers(2, 400, n), "mean1": rng.normal(20, 5, n), "sd1": rng.uniform(0.5, 8, n),
        "n2": rng.integers(2, 400, n), "mean2": rng.normal(20, 5, n), "sd2": rng.uniform(0.5, 8, n),
        "level": rng.choice([np.nan, 0.05, 0.01, 0.1], n),
        "alternative": rng.choice(np.array([None, "greater", "less"], dtype=object), n, p=[0.8, 0.1, 0.1]),
    })
    frame.loc[rng.random(n) < 0.01, "n1"] = 0
    return frame


class OnACluster(unittest.TestCase):
    def setUp(self):
        # distributed 2022.12 on Debian's tornado says that an API it uses is deprecated.
        warnings.filterwarnings("ignore", category=DeprecationWarning, module="tornado")

    def test_a_table_in_several_files_answers_on_two_workers_as_in_one_process(self):
        rng = np.random.default_rng(5)
        with tempfile.TemporaryDirectory() as folder:
            for i in range(FILES):
                site(rng).to_csv(os.path.join(folder, f"site{i}.csv"), index=False)
            files = sorted(glob.glob(os.path.join(folder, "site*.csv")))
            whole = pd.concat([pd.read_csv(f) for f in files], ignore_index=True)
            expected = meandiff.table(whole)

            with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
                    Client(cluster) as client:
                workers = len(client.scheduler_info()["workers"])
                frame = dd.read_csv(os.path.join(folder, "site*.csv"))
                start = time.monotonic()
                answers = meandiff.dask.table(frame)
                got = answers.compute()
                seconds = time.monotonic() - start
            print(f"dask: {len(got)} rows, {frame.npartitions} partitions, {workers} worker processes, "
                  f"{seconds:.2f} s", file=sys.stderr)

        self.assertEqual(workers, 2)
        self.assertEqual(frame.npartitions, FILES)
        self.assertEqual(list(answers.columns), list(expected.columns))
        self.assertTrue(answers.dtypes.equals(expected.dtypes))
        pd.testing.assert_frame_equal(got.reset_index(drop=True), expected, check_exact=True)
        self.assertGreater(expected["error"].notna().sum(), 0)

    def test_bad_options_are_refused_before_anything_runs(self):
        frame = dd.from_pandas(site(np.random.default_rng(1)), npartitions=2)
        with self.assertRaises(ValueError):
            meandiff.dask.table(frame, test="student")
        with self.assertRaises(TypeError):
            meandiff.dask.table(frame.compute())


if __name__ == "__main__":
    unittest.main()
