"""meandiff.table over a Dask DataFrame, on one machine or a cluster of them.

    >>> import dask.dataframe as dd, meandiff.dask
    >>> answers = meandiff.dask.table(dd.read_csv("sites/*.csv")).compute()

Rows are independent of each other, so a table answers partition by partition: each partition goes
through meandiff.table wherever Dask runs it, and the partitions come back in their order, with the
same answers as meandiff.table gives the whole table in one process.
"""

import dask.dataframe as dd

import meandiff

__all__ = ["table"]


def table(frame, **options):
    """meandiff.table on every partition of a Dask DataFrame: a lazy Dask DataFrame of the answers.

    frame     a dask.dataframe.DataFrame with the columns meandiff.table reads
    options   meandiff.table's: known_sd, level, sided, alternative, mu, test, window_only,
              standard_only, columns, threads

    The result's columns and their types (meta) are those meandiff.table gives frame's empty meta,
    so that a bad option or a missing column is refused at once, before anything is computed.
    Dask runs as many partitions at once as its workers have threads, so each partition runs on
    one thread unless threads= says otherwise.
    """
    if not isinstance(frame, dd.DataFrame):
        raise TypeError(f"frame must be a dask.dataframe.DataFrame, not {type(frame).__name__}")
    options.setdefault("threads", 1)
    meta = meandiff.table(frame._meta, **options)
    return frame.map_partitions(meandiff.table, meta=meta, **options)
