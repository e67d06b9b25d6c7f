"""Type hints of meandiff.dask: meandiff.table over a Dask DataFrame."""

from typing import Any

import dask.dataframe

def table(frame: dask.dataframe.DataFrame, **options: Any) -> dask.dataframe.DataFrame:
    """meandiff.table on every partition of a Dask DataFrame: a lazy Dask DataFrame of the answers."""
