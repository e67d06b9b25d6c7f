#include "batch/usage.h"

namespace meandiff::batch {

// What --help prints, in English and in Japanese.
const char* const Usage = R"(Usage: meandiff-batch [OPTIONS] [FILE]
Runs the test of the difference between two means on every row of a table of summary statistics,
as the meandiff window does, and writes the table with the answers added. FILE is CSV or TSV (by
--format, else by its extension .tsv or .tab; CSV otherwise); without FILE, or with -, the table is
read from standard input. Fields may be quoted as spreadsheets, pandas and Python's csv write them.

Columns read (names in any case, spaces around them ignored): n1, mean1, sd1, n2, mean2, sd2
(required); known_sd (0/1), level (0.05/0.01) and sided (1/2), optional. Every column of the table,
these and any other, is written back unchanged and in order; the answers follow.

The window's answers, with the window's digits: test (z, pooled or welch), f, prob_f, statistic,
df, p, verdict, error (the message the window shows when a row cannot be read or its run stops).
They follow the window's own rules, which differ from the usual ones:
  - the F test puts the larger variance over the smaller one and takes the upper tail at the fixed
    level 0.025; prob_f is that tail;
  - statistic is the absolute value, and a one-sided test is in the observed direction;
  - p of the Welch test uses the Welch df rounded to a whole number (ties to even), while df shows
    the fraction; a z above about 106.6 stops the window's run with an overflow;
  - p carries the roundings of the window's sums, which grow with df and as t nears 0: about
    1e-20 * df / t absolute, and up to 1.5e-10 * sqrt(df) where t is near 2e-10 * sqrt(df) and p
    almost 1; for t near 2, 2e-16 at df 10^5 and 2e-14 at df 10^7. p_exact is the accurate value;
  - numbers are read as the window reads them: sizes may be written in hexadecimal ($10 is 16),
    "1e" reads as 1, and a negative standard deviation counts as its absolute value.

The standard answers, as R's t.test and scipy's ttest_ind_from_stats give them for the same test
(scipy.stats.norm for z), computed with Boost.Math in double precision down to the smallest
subnormal double, for SDs of any size: diff (mean1 - mean2, signed), se (its standard error),
ci_low and ci_high (the confidence interval of diff at 1 - level: two-sided, or for a one-sided
test the bound on the side it looks and inf or -inf on the other, as R's t.test gives it, so that
the interval excludes 0 exactly when p_exact < level), df_exact (n1 + n2 - 2, or the fractional
Welch df), p_exact (two-sided, or one-sided toward the observed difference; within about 1e-14
relative above 1e-10, 3e-13 in the far tails), prob_f_exact (the variance-ratio test as above, at
the ratio of the squared SDs; within 2e-14 relative at every size) and hedges_g ((mean1 - mean2) /
pooled SD, bias-corrected; t tests). They are given whenever the six inputs read, also when the
window's run stops; the test is then chosen by the same rule with prob_f_exact. Numbers are written
in the shortest form that reads back exactly.

Options:
  --format=csv|tsv    table format of input and output
  --known-sd=0|1      default for known_sd (0: F test, then pooled or Welch t test; 1: z test)
  --level=0.05|0.01   default significance level
  --sided=1|2         default kind of test (2: two-sided)
  --window-only       write only the window's answers
  -o, --output=FILE   write to FILE, through a temporary file in its folder that takes its name only
                      once the whole table is written
  --help              this text
  --version           the program's name and version
Exit status: 0 all rows done, 1 some rows have errors, 2 unusable command line, file, header or
output (the run stops there).

使い方: meandiff-batch [オプション] [ファイル]
要約統計量の表の各行について meandiff のウィンドウと同じ平均値の差の検定を行い、答えの列を加えた表を
書き出します。ファイルは CSV または TSV です (--format で指定、なければ拡張子 .tsv / .tab で判断し、
それ以外は CSV)。ファイルを省略するか - のときは標準入力から読みます。表計算ソフト・pandas・Python の
csv が書く引用符付きのフィールドも読めます。

読む列 (大文字小文字と前後の空白は区別しません): n1, mean1, sd1, n2, mean2, sd2 (必須)、known_sd (0/1:
母集団の標準偏差は既知)、level (有意水準 0.05/0.01)、sided (1: 片側検定, 2: 両側検定) (省略可)。
表のすべての列は、これ以外の列も含めてそのままの順に書き戻され、その後に答えの列が続きます。

ウィンドウの答え (ウィンドウと同じ桁): test (z, pooled, welch), f, prob_f, statistic, df, p, verdict,
error (行が読めないときや計算が止まったときにウィンドウが表示するメッセージ)。ウィンドウ独自の規則に従い、
通常の答えとは次の点が異なります。
  - F 検定は大きい分散を小さい分散で割り、固定の有意水準 0.025 で上側確率をとります (prob_f)。
  - statistic は絶対値で、片側検定は観測された差の向きの検定です。
  - Welch 検定の p は自由度を整数に丸めて (ちょうど半分は偶数へ) 求め、df は小数のまま示します。
    z がおよそ 106.6 を超えるとウィンドウの計算はオーバーフローで止まります。
  - p にはウィンドウの和の丸め誤差が含まれ、自由度が大きいほど、また t が 0 に近いほど大きくなります。
    絶対値でおよそ 1e-20 * df / t、t が 2e-10 * sqrt(df) 付近で p がほぼ 1 のときは最大
    1.5e-10 * sqrt(df) です。t が 2 付近なら df 10^5 で 2e-16、df 10^7 で 2e-14 です。正確な値は
    p_exact です。
  - 数はウィンドウと同じ規則で読みます: 標本数は 16 進数でも書け ($10 は 16)、"1e" は 1 と読み、
    負の標準偏差はその絶対値として扱います。

標準的な答え (同じ検定について R の t.test や scipy の ttest_ind_from_stats、z 検定では scipy.stats.norm
が示す値。Boost.Math により倍精度で、double の最小の非正規化数まで、標準偏差の大きさによらず計算):
diff (mean1 - mean2、符号付き)、se (その標準誤差)、ci_low と ci_high (1 - level の信頼区間。両側検定では
両側、片側検定では検定の向きの側の限界だけを示し、反対側は R の t.test と同じく inf または -inf。区間が
0 を含まないのは p_exact < level のときに限ります)、df_exact (n1 + n2 - 2 または小数の Welch 自由度)、
p_exact (両側、または観測された差の向きの片側。1e-10 以上では相対誤差およそ 1e-14、裾の遠くでは 3e-13)、
prob_f_exact (上と同じ分散比の検定を標準偏差の 2 乗の比で。どの標本数でも相対誤差 2e-14 以内)、hedges_g
(偏りを補正した (mean1 - mean2) / 併合標準偏差、t 検定のみ)。6 つの入力が読めればウィンドウの計算が止まって
も示し、そのときは prob_f_exact で同じ規則により検定を選びます。数は読み戻して同じ値になる最も短い形で
書きます。

オプション:
  --format=csv|tsv    入力と出力の形式
  --known-sd=0|1      known_sd の既定値 (0: F 検定のあと併合または Welch の t 検定、1: z 検定)
  --level=0.05|0.01   有意水準の既定値
  --sided=1|2         検定の種類の既定値 (2: 両側検定)
  --window-only       ウィンドウの答えだけを書きます
  -o, --output=FILE   FILE に書きます。同じフォルダーの一時ファイルに書き、表をすべて書き終えてから
                      FILE の名前にします
  --help              この説明
  --version           プログラム名とバージョン
終了コード: 0 すべての行を計算、1 エラーの行あり、2 コマンドライン・ファイル・見出し・出力が不正
(そこで止まります)。
)";

} // namespace meandiff::batch
