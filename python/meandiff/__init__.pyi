"""Type hints of meandiff: the test of the difference between two means."""

from typing import Literal, Mapping, Optional

import pandas

Alternative = Literal["two-sided", "greater", "less"]
TestChoice = Literal["auto", "welch", "pooled"]
TestName = Literal["z", "pooled", "welch"]
Verdict = Literal["rejected", "not rejected"]

class Result:
    """One comparison's answers, as meandiff.test gives them."""

    # The window's answers; None where its run was not done (error says why).
    test: Optional[TestName]
    f: Optional[float]
    prob_f: Optional[float]
    statistic: Optional[float]
    df: Optional[float]
    p: Optional[float]
    verdict: Optional[Verdict]
    report: Optional[str]
    NSamples1: Optional[str]
    Mean1: Optional[str]
    Sd1: Optional[str]
    NSamples2: Optional[str]
    Mean2: Optional[str]
    Sd2: Optional[str]
    SigLevel: Optional[str]
    KindOfTest: Optional[str]
    FValue: Optional[str]
    ProbF: Optional[str]
    TLabel: Optional[str]
    TValue: Optional[str]
    ProbT: Optional[str]
    DegFree: Optional[str]
    Conclusion: Optional[str]
    error: Optional[str]
    # The standard answers; None where they cannot be computed.
    diff: Optional[float]
    se: Optional[float]
    ci_low: Optional[float]
    ci_high: Optional[float]
    df_exact: Optional[float]
    p_exact: Optional[float]
    prob_f_exact: Optional[float]
    hedges_g: Optional[float]
    verdict_exact: Optional[Verdict]
    test_exact: Optional[TestName]
    def _repr_html_(self) -> str: ...

def test(
    n1: int,
    mean1: float,
    sd1: float,
    n2: int,
    mean2: float,
    sd2: float,
    *,
    known_sd: bool = False,
    level: float = 0.05,
    alternative: Alternative = "two-sided",
    sided: Optional[Literal[1, 2]] = None,
    mu: float = 0.0,
    test: TestChoice = "auto",
) -> Result:
    """The test of the difference between two means from each sample's size, mean and SD."""

def table(
    frame: pandas.DataFrame,
    *,
    known_sd: bool = False,
    level: float = 0.05,
    sided: Literal[1, 2] = 2,
    alternative: Optional[Alternative] = None,
    mu: float = 0.0,
    test: TestChoice = "auto",
    window_only: bool = False,
    standard_only: bool = False,
    columns: Optional[Mapping[str, object]] = None,
    threads: Optional[int] = None,
) -> pandas.DataFrame:
    """meandiff-batch over a pandas DataFrame: every column kept, the answers added."""
