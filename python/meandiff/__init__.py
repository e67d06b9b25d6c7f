"""The test of the difference between two means from each sample's size, mean and SD.

The engine of the meandiff calculator for Python, with the same answers as the desktop window and
as meandiff-batch, bit for bit::

    >>> import meandiff
    >>> r = meandiff.test(9, 48, 6, 11, 41, 5)
    >>> r.test, r.statistic, r.df, r.p, r.verdict
    ('pooled', 2.84869369397304, 18.0, 0.0106616676096133, 'rejected')
    >>> r.p_exact, (r.ci_low, r.ci_high)
    (0.010661667609613242, (1.8374743438364094, 12.162525656163591))

test(n1, mean1, sd1, n2, mean2, sd2, ...) tests one comparison; table(frame, ...) takes a pandas
DataFrame with the columns n1, mean1, sd1, n2, mean2 and sd2 (and optionally known_sd, level,
sided, alternative and mu) and gives it back with the batch's answer columns added, every row on
every core. meandiff.dask.table does the same for a Dask DataFrame, partition by partition.

Each comparison has two sets of answers:

- the window's own: the test the window runs (with known SDs a z test, otherwise an F-test of
  equal variances at 0.025, then Student's pooled t test or Welch's), F, its probability, the
  statistic, df, p and the verdict, each number with the window's 15 digits, and the window's
  texts and clipboard report. The window tests at the levels 0.05 and 0.01 and a difference of 0
  only; it reads Welch's df rounded to a whole number for p.
- the standard ones, as R's t.test and scipy's ttest_ind_from_stats give them: diff, se, the
  confidence interval ci_low and ci_high at 1 - level, df_exact, p_exact, prob_f_exact, Hedges'
  hedges_g, verdict_exact and test_exact, at any level and any stated difference mu. Act on
  verdict_exact.

All arithmetic is the engine's (C++); this package only checks arguments and converts values.
"""

import math
import numbers
from collections.abc import Mapping

import numpy as np

from . import _meandiff

__all__ = ["Result", "table", "test"]

_TESTS = ("auto", "welch", "pooled")
_ALTERNATIVES = ("two-sided", "greater", "less")
_MAX_SIZE = 2**31 - 1
_WINDOW = _meandiff.WINDOW_COLUMNS
_STANDARD = _meandiff.STANDARD_COLUMNS
_REPORT_ITEMS = _meandiff.REPORT_ITEMS


def _is_real(value):
    return isinstance(value, numbers.Real) and not isinstance(value, (bool, np.bool_))


def _size(name, value):
    """A sample size's text, as a whole number written without a fraction."""
    what = f"{name} must be a whole number from 1 to {_MAX_SIZE}"
    if not _is_real(value):
        raise TypeError(f"{what}, not {value!r}")
    if isinstance(value, numbers.Integral):
        whole = int(value)
    elif math.isfinite(float(value)) and float(value).is_integer():
        whole = int(float(value))
    else:
        raise ValueError(f"{what}, not {value!r}")
    if not 1 <= whole <= _MAX_SIZE:
        raise ValueError(f"{what}, not {value!r}")
    return str(whole)


def _number(value):
    """A number's text as pandas' to_csv writes it: an integer's digits, a float's repr."""
    return str(int(value)) if isinstance(value, numbers.Integral) else repr(float(value))


def _real(name, value, what="a finite number"):
    if not _is_real(value):
        raise TypeError(f"{name} must be {what}, not {value!r}")
    try:
        finite = math.isfinite(float(value))
    except OverflowError:  # an int beyond the doubles
        finite = False
    if not finite:
        raise ValueError(f"{name} must be {what}, not {value!r}")
    return value


def _level(value):
    what = "a number between 0 and 1 (0.05, 0.01)"
    _real("level", value, what)
    if not 0 < float(value) < 1:
        raise ValueError(f"level must be {what}, not {value!r}")
    return float(value)


def _flag(name, value):
    if isinstance(value, (bool, np.bool_)) or (isinstance(value, numbers.Integral) and value in (0, 1)):
        return bool(value)
    raise TypeError(f"{name} must be True or False, not {value!r}")


def _choice(name, value, choices, none=False):
    if (value is None and none) or (isinstance(value, str) and value in choices):
        return value
    listed = ", ".join(repr(c) for c in choices) + (" or None" if none else "")
    error = ValueError if isinstance(value, str) or value is None else TypeError
    raise error(f"{name} must be one of {listed}, not {value!r}")


def _sided(value, none):
    if (value is None and none) or (
        isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_)) and value in (1, 2)
    ):
        return value
    what = "1 (one-sided), 2 (two-sided)" + (" or None" if none else "")
    raise (ValueError if isinstance(value, numbers.Integral) else TypeError)(
        f"sided must be {what}, not {value!r}"
    )


def _threads(value):
    if value is None:
        return _meandiff.available_cores()
    if isinstance(value, numbers.Integral) and not isinstance(value, (bool, np.bool_)) and value >= 1:
        return int(value)
    raise (ValueError if isinstance(value, numbers.Integral) else TypeError)(
        f"threads must be a whole number of at least 1, or None for every core, not {value!r}"
    )


# Each answer a Result holds, with what it is.
_ANSWERS = {
    "test": "The window's test: 'z', 'pooled' or 'welch'.",
    "f": "The window's F-test: the larger variance over the smaller (t tests only).",
    "prob_f": "The window's probability of F (t tests only).",
    "statistic": "The window's z or t.",
    "df": "The window's degrees of freedom (t tests only; Welch's fractional, as the window shows them).",
    "p": "The window's p value, one- or two-sided as its test is.",
    "verdict": "The window's verdict at the level: 'rejected' or 'not rejected'.",
    "error": (
        "Why the window's answers are missing, in the user's language as meandiff-batch gives it:\n"
        "a run that stopped (equal zero SDs), or a level or mu the window has no test for."
    ),
    "report": "The window's clipboard report after this run: tab-separated, CR LF after every line.",
    **{
        f"{item}{i}": f"Sample {i}'s {what} as the window's field holds it."
        for i in (1, 2)
        for item, what in (("NSamples", "size"), ("Mean", "mean"), ("Sd", "SD"))
    },
    "SigLevel": "The window's level item, '0.05' or '0.01'.",
    "KindOfTest": "The window's kind of test: '両側検定' (two-sided) or '片側検定' (one-sided).",
    "FValue": "F in the window's digits (t tests only).",
    "ProbF": "The probability of F in the window's digits (t tests only).",
    "TLabel": "The statistic's label: 'ｔ値' or 'ｚ値'.",
    "TValue": "z or t in the window's digits.",
    "ProbT": "p in the window's digits.",
    "DegFree": "The degrees of freedom in the window's digits (t tests only).",
    "Conclusion": "The window's conclusion, CR LF between its lines.",
    "diff": "mean1 - mean2.",
    "se": "The standard error of diff for the test.",
    "ci_low": "The lower end of the confidence interval at 1 - level (-inf for a test of 'less').",
    "ci_high": "The upper end of the confidence interval at 1 - level (inf for a test of 'greater').",
    "df_exact": "n1 + n2 - 2, or Welch's fractional degrees of freedom (t tests only).",
    "p_exact": "The p value of (diff - mu) / se on the side the test looks, as R's t.test gives it.",
    "prob_f_exact": "The F-test's probability, as R's pf gives it (t tests only).",
    "hedges_g": "Hedges' g, the bias-corrected standardised difference (t tests only).",
    "verdict_exact": "'rejected' where p_exact is below the level, else 'not rejected': act on this one.",
    "test_exact": "The test the standard answers are of: 'z', 'pooled' or 'welch'.",
}


class Result:
    """One comparison's answers, as meandiff.test gives them; each is a float, a str or None.

    The window's answers, None where its run was not done (error says why): test, f, prob_f,
    statistic, df, p, verdict, its texts by the names of its clipboard report (NSamples1, Mean1,
    Sd1, NSamples2, Mean2, Sd2, SigLevel, KindOfTest, FValue, ProbF, TLabel, TValue, ProbT,
    DegFree, Conclusion) and the report itself.

    The standard answers, None where they cannot be computed: diff, se, ci_low, ci_high, df_exact,
    p_exact, prob_f_exact, hedges_g, verdict_exact, test_exact.
    """

    __slots__ = ("_answers",)

    def __init__(self, answers):
        """Made by meandiff.test from the engine's answers, a dict by the answers' names."""
        self._answers = {name: answers.get(name) for name in _ANSWERS}

    def _groups(self):
        window = [(name, self._answers[name]) for name in (*_WINDOW, "error")]
        standard = [(name, self._answers[name]) for name in _STANDARD]
        return window, standard

    def __repr__(self):
        lines = ["meandiff.Result("]
        window, standard = self._groups()
        for title, group in (("the window's answers", window), ("the standard answers", standard)):
            lines.append(f"    # {title}")
            line = "   "
            for name, value in group:
                item = f" {name}={value!r},"
                if len(line) + len(item) > 100:
                    lines.append(line)
                    line = "   "
                line += item
            lines.append(line)
        lines[-1] = lines[-1].rstrip(",") + ")"
        return "\n".join(lines)

    def _repr_html_(self):
        """The answers as an HTML table, for notebooks."""
        from html import escape

        window, standard = self._groups()
        rows = []
        for title, group in (("The window's answers", window), ("The standard answers", standard)):
            rows.append(f'<tr><th colspan="2" style="text-align:left">{escape(title)}</th></tr>')
            for name, value in group:
                shown = "" if value is None else escape(str(value))
                rows.append(f"<tr><td><code>{name}</code></td><td>{shown}</td></tr>")
            if group is window and self.Conclusion is not None:
                conclusion = escape(self.Conclusion).replace("\r\n", "<br>")
                rows.append(f'<tr><td><code>Conclusion</code></td><td lang="ja">{conclusion}</td></tr>')
        return '<table class="meandiff-result">' + "".join(rows) + "</table>"


for _name, _doc in _ANSWERS.items():
    setattr(Result, _name, property(lambda self, name=_name: self._answers[name], doc=_doc))
del _name, _doc


def test(
    n1,
    mean1,
    sd1,
    n2,
    mean2,
    sd2,
    *,
    known_sd=False,
    level=0.05,
    alternative="two-sided",
    sided=None,
    mu=0.0,
    test="auto",
):
    """The test of the difference between two means from each sample's size, mean and SD.

    n1, n2        the sample sizes, whole numbers from 1 to 2147483647
    mean1, mean2  the sample means, finite numbers
    sd1, sd2      the standard deviations, finite numbers (sample SDs; population SDs with known_sd)
    known_sd      True: the population SDs are known, and the test is a z test
    level         the significance level, between 0 and 1; the window tests at 0.05 and 0.01
    alternative   'two-sided', 'greater' or 'less': the side of mean1 - mean2 - mu that the
                  hypothesis names, as R's t.test takes it
    sided         the window's choice: 2, two-sided, or 1, one-sided toward the observed
                  difference (with alternative left 'two-sided'); None follows alternative
    mu            the difference mean1 - mean2 under the null hypothesis; the window tests 0 only
    test          the t test of the standard answers: 'auto' (the window's rule: the F-test at
                  0.025 chooses pooled or Welch), 'welch' (R's t.test default) or 'pooled'

    Returns a Result with the window's answers, its texts and report, and the standard answers.
    Each number is read as the window reads the text Python writes for it (48.0 as "48.0"),
    which the report shows.
    Raises TypeError or ValueError, naming the argument, for one that is not what it must be; a run
    that stops (equal zero SDs: division by zero) answers with the reason in error instead.
    """
    texts = [
        _size("n1", n1),
        _number(_real("mean1", mean1)),
        _number(_real("sd1", sd1)),
        _size("n2", n2),
        _number(_real("mean2", mean2)),
        _number(_real("sd2", sd2)),
    ]
    known = _flag("known_sd", known_sd)
    level = _level(level)
    alternative = _choice("alternative", alternative, _ALTERNATIVES)
    sided = _sided(sided, none=True)
    mu = _real("mu", mu)
    test = _choice("test", test, _TESTS)
    if sided == 2 and alternative != "two-sided":
        raise ValueError(f"sided=2 is two-sided, but alternative={alternative!r} names one side: give sided=1 or None")
    # sided=1 without a stated side is the window's one-sided test, toward the observed difference.
    stated = None if sided == 1 and alternative == "two-sided" else alternative
    texts += ["1" if known else "0", repr(level), None if sided is None else str(sided), stated, _number(mu)]
    return Result(_meandiff.answer_row(texts, test))


def _cells(column):
    """A frame's column as the row code reads it: numbers as numpy holds them, anything else (half
    and long doubles too) as objects whose str() to_csv writes, None where a value is missing."""
    if isinstance(column.dtype, np.dtype):
        values = column.to_numpy()
        kind, size = values.dtype.kind, values.dtype.itemsize
        if kind == "f" and size in (4, 8):
            return values
        if kind == "i":
            return values.astype(np.int64, copy=False)
        if kind == "u":
            return values.astype(np.uint64, copy=False)
        if kind == "b":
            return values
    return column.to_numpy(dtype=object, na_value=None)


def _known_columns(frame, columns):
    """The frame's position of each known column, None where it has none."""
    names = _meandiff.COLUMN_NAMES
    labels = list(frame.columns)
    found = [None] * len(names)
    if columns is not None:
        if not isinstance(columns, Mapping):
            raise TypeError(f"columns must be a mapping such as {{'n1': '例数1'}}, not {columns!r}")
        for known, label in columns.items():
            c = _meandiff.known_column(known) if isinstance(known, str) else None
            if c is None:
                raise ValueError(f"columns: {known!r} is not one of {', '.join(names)}")
            at = [i for i, l in enumerate(labels) if l == label]
            if len(at) != 1:
                many = "has no column" if not at else "has more than one column"
                raise ValueError(f"columns: the frame {many} {label!r} (given for {names[c]})")
            found[c] = at[0]
    given = {c for c, at in enumerate(found) if at is not None}
    for i, label in enumerate(labels):
        c = _meandiff.known_column(label) if isinstance(label, str) else None
        if c is None or c in given or i in found:
            continue
        if found[c] is not None:
            raise ValueError(f"the frame has two columns for {names[c]}: {labels[found[c]]!r} and {label!r}")
        found[c] = i
    missing = [names[c] for c in range(_meandiff.REQUIRED_COLUMNS) if found[c] is None]
    if missing:
        raise ValueError(
            f"the frame has no column {', '.join(missing)}; "
            f"columns={{{missing[0]!r}: ...}} reads one from a column of another name"
        )
    return found


def table(
    frame,
    *,
    known_sd=False,
    level=0.05,
    sided=2,
    alternative=None,
    mu=0.0,
    test="auto",
    window_only=False,
    standard_only=False,
    columns=None,
    threads=None,
):
    """meandiff-batch over a pandas DataFrame: every column kept, the answers added.

    frame must have the columns n1, mean1, sd1, n2, mean2 and sd2 (in any case, blanks around the
    names ignored) and may have known_sd, level, sided, alternative and mu, each read per row as
    meandiff-batch reads a table that frame.to_csv() writes (numbers as to_csv writes them, texts as
    they are, a missing value as an empty cell). The options are the batch's:

    known_sd, level, sided, alternative, mu
                   the value of a row whose column is absent or whose cell is empty; alternative
                   None states no side (sided decides)
    test           the t test of the standard answers: 'auto', 'welch' or 'pooled'
    window_only    leave out the standard answers
    standard_only  leave out the window's answers, whose sums grow with the sizes
    columns        known columns read from columns of other names: {'n1': '例数1', ...}
    threads        how many rows run at once; None: one for every core

    Returns a new DataFrame with frame's columns and index, then the batch's answer columns with
    its names: test, f, prob_f, statistic, df, p, verdict, error, diff, se, ci_low, ci_high,
    df_exact, p_exact, prob_f_exact, hedges_g, verdict_exact, test_exact (numbers as floats, NaN
    where missing; texts as str, None where missing). A row that cannot be read or whose run stops
    has the batch's error text in error, in the user's language, and never stops the others.
    Raises TypeError or ValueError for an option that is not what it must be, or a frame without
    the columns, or with a column of an answer's name already.
    """
    import pandas as pd

    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"frame must be a pandas DataFrame, not {type(frame).__name__}")
    known = _flag("known_sd", known_sd)
    level = _level(level)
    sided = _sided(sided, none=False)
    alternative = _choice("alternative", alternative, _ALTERNATIVES, none=True)
    mu = float(_real("mu", mu))
    test = _choice("test", test, _TESTS)
    window_only = _flag("window_only", window_only)
    standard_only = _flag("standard_only", standard_only)
    if window_only and standard_only:
        raise ValueError("window_only and standard_only each leave out the other's answers: give one")
    if sided == 2 and alternative not in (None, "two-sided"):
        raise ValueError(f"sided=2 is two-sided, but alternative={alternative!r} names one side: give sided=1")
    threads = _threads(threads)

    names = (() if standard_only else _WINDOW) + (_meandiff.ERROR_COLUMN,) + (() if window_only else _STANDARD)
    clashes = [name for name in names if name in frame.columns]
    if clashes:
        raise ValueError(f"the frame has a column {clashes[0]!r} already, which table adds: rename or drop it")
    positions = _known_columns(frame, columns)
    cells = [None if at is None else _cells(frame.iloc[:, at]) for at in positions]
    answers = _meandiff.answer_table(
        cells,
        len(frame),
        known_sd="1" if known else "0",
        level=level,
        sided=str(sided),
        alternative=alternative or "",
        mu=mu,
        test=test,
        window_answers=not standard_only,
        standard_answers=not window_only,
        threads=threads,
    )
    return _joined(frame, answers)


def _joined(frame, answers):
    """frame's columns, then the answers' (name, array) pairs: what pd.concat([frame, answers], axis=1)
    gives, made without copying the answers' arrays, which are new, where pandas lets it be said
    simply: a plain DataFrame whose labels are distinct texts and whose columns are numpy arrays,
    each copied once. Any other frame (a subclass, labels of other kinds or repeated, extension
    types) is concat's."""
    import pandas as pd

    labels = frame.columns
    index = frame.index
    if (
        type(frame) is not pd.DataFrame
        or type(labels) is not pd.Index
        or not labels.is_unique
        or not all(isinstance(label, str) for label in labels)
        or not all(isinstance(dtype, np.dtype) for dtype in frame.dtypes)
    ):
        added = pd.DataFrame(dict(answers), index=index, copy=False)
        return pd.concat([frame, added], axis=1)
    # Series of a stated dtype, so that nothing is inferred from a column of objects (datetimes).
    columns = {
        label: pd.Series(frame[label].to_numpy(copy=True), index=index, dtype=dtype, copy=False)
        for label, dtype in frame.dtypes.items()
    }
    for name, values in answers:
        columns[name] = pd.Series(values, index=index, dtype=values.dtype, copy=False)
    joined = pd.DataFrame(columns, copy=False)
    joined.flags.allows_duplicate_labels = frame.flags.allows_duplicate_labels
    return joined
