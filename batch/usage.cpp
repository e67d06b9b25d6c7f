/*
 * Keeps the program's help as two fixed texts, one English and one Japanese, and hands out the one
 * for the caller's language. Both are raw string literals in an unnamed namespace, so UsageText is
 * the only way to reach them from other code. Nothing is formatted, allocated or converted here:
 * the caller gets the bytes as compiled, and printing them in another character set is its own
 * job. The texts state behaviour that is carried out elsewhere, such as the quoting done by
 * TableReader and AppendField, and the compiler checks none of it, so a change to an option, a
 * column or an exit status has to be carried into both by hand.
 */
#include "batch/usage.h"

namespace meandiff::batch {
namespace {

const char* const English = R"(Usage: meandiff-batch [OPTIONS] [FILE]
Runs the test of the difference between two means on every row of a table of summary statistics,
as the meandiff window does, and writes the table with the answers added. FILE is CSV or TSV (by
--format, else by its extension .tsv or .tab; CSV otherwise; --separator=';' for CSV as European
spreadsheets and R's write.csv2 write it); without FILE, or with -, the table is read from standard
input. Fields may be quoted as spreadsheets, pandas and Python's csv write them, and with the quotes
inside a field after a backslash as R's write.table writes them ("a \"q\" b", written back as it
came); lines may end in LF, CR LF or a CR alone. Blank lines and rows of empty fields (",,,,,,") are skipped, before the
header too; the header must be the first line that holds something.

Columns read (names in any case, spaces around them ignored): n1, mean1, sd1, n2, mean2, sd2
(required); known_sd (0/1), level (a number between 0 and 1: 0.05, 0.050, .05 and 5e-2 alike),
sided (1/2), alternative (two-sided, greater or less, in any case; two.sided as R writes it) and mu
(the difference mean1 - mean2 under the null hypothesis, 0 by default, as R's t.test(mu = ) takes
it), optional; --columns reads any of them from a column of another name. Every column of the
table, these and any other, is written back unchanged and in order; the answers follow. Numbers
may have full-width digits, signs, point and exponent letters (９, ４８．５), as the window's fields
take them, and full-width and no-break spaces around them count as spaces. A size written as a
whole number in another form is that number: 9.0 as pandas writes it in a column that holds a
missing value, 1e+05 as R writes 100000, 2E6, 1.5e3; 9.5, 1e-1 and sizes past 32 bits are refused.
A sided of 2.0 and a known_sd of 0.0 are read as those integers, and known_sd may be True or False.
A missing value as R, pandas and spreadsheets write it (NA, NaN, nan, N/A, #N/A) is an empty cell
in an optional column, which takes the default, and in a required column an error that names it.

Which column to act on: verdict_exact (or p_exact and the interval), which agree with each other
and with R. The window's verdict is the window's own, by its rules below.

The window's answers, with the window's digits: test (z, pooled or welch), f, prob_f, statistic,
df, p, verdict; then error, the message the window shows when a row cannot be read or its run stops,
in the user's language (the window's own Japanese for a Japanese user). The window tests at the
levels 0.05 and 0.01 and a difference of 0 only: at any other level or mu its answers are left
empty, error says why, and the standard answers are given. They follow the window's own rules,
which differ from the usual ones:
  - the F test puts the larger variance over the smaller one and takes the upper tail at the fixed
    level 0.025; prob_f is that tail;
  - statistic is the absolute value, and a one-sided test is in the observed direction;
  - p of the Welch test uses the Welch df rounded to a whole number (ties to even), while df shows
    the fraction, so that a small Welch row may read "rejected" where p_exact is above the level;
    a z above about 106.6 stops the window's run with an overflow;
  - p carries the roundings of the window's sums, which grow with df and as t nears 0: about
    1e-20 * df / t absolute, and up to 1.5e-10 * sqrt(df) where t is near 2e-10 * sqrt(df) and p
    almost 1; for t near 2, 2e-16 at df 10^5 and 2e-14 at df 10^7. p_exact is the accurate value;
  - numbers are read as the window reads them: sizes may be written in hexadecimal ($10 is 16),
    "1e" reads as 1, and a negative standard deviation counts as its absolute value; a mean or SD
    is the extended value nearest to its text, rounded to a double, which for a few texts in 10,000
    is the neighbour of the double nearest to the text.

The standard answers, as R's t.test and scipy's ttest_ind_from_stats give them for the same test
(scipy.stats.norm for z), computed with Boost.Math in double precision down to the smallest
subnormal double, for SDs of any size, from every number read to the nearest double as R and scipy
read it: diff (mean1 - mean2, signed), se (its standard error), ci_low and ci_high (the confidence
interval of diff at 1 - level: two-sided, or for a one-sided test the bound on the side it looks
and inf or -inf on the other, as R's t.test gives it, so that the interval excludes mu exactly when
p_exact < level), df_exact (n1 + n2 - 2, or the fractional Welch df), p_exact (of (diff - mu) / se:
two-sided, or one-sided toward the observed difference, or on the side the row's alternative
states; within about 1e-14 relative above 1e-10, 3e-13 in the far tails),
prob_f_exact (the variance-ratio test as above, at the ratio of the squared SDs as double
arithmetic forms it, as R's pf receives it: within 2e-14 relative of the exact tail at that ratio
at every size; the ratio's own rounding, up to 1.5 units in its last place, moves the tail by
|d ln p / d ln f| times as much, more in deeper tails and at larger df: 1.6e-14 at a tail of 1e-112
with 1,000 df, 1e-12 at 1e-174 with 10^6 df, 5e-12 at a subnormal tail with 10^7 df, where R's pf
is off as much), hedges_g ((mean1 - mean2) / pooled SD, bias-corrected; t tests), verdict_exact
("rejected" where p_exact < level, else "not rejected") and test_exact (the test they are of: z,
pooled or welch). They are given wherever the row's cells read, the six inputs and its choices,
also where the window's run stops or has no test. Their t test is the one --test names: auto, the
window's rule applied to prob_f_exact (pooled where it is above 0.025, or where a sample has one
value and so no variance to compare, Welch otherwise); welch, R's t.test default; pooled, its
var.equal = TRUE. Numbers are written in the shortest form that reads back exactly.

alternative: a side stated in advance, as R's t.test takes it. greater tests mean1 - mean2 > 0 and
less mean1 - mean2 < 0, also where the observed difference lies the other way (p_exact is then
above one half), and make the window's test one-sided; two-sided makes it two-sided. A sided cell
that says otherwise is an error. A row without an alternative keeps the answers it had.

Text: the table is UTF-8, or in the encoding that --encoding names, any that iconv knows (cp932,
the Shift_JIS of Japanese Windows that Excel saves as plain "CSV"; windows-1252; euc-jp; utf-16le
...), and the output is written in the same encoding. Cells the run does not read come back byte
for byte (in CP932 too, whose NEC and IBM duplicates a round trip through Unicode would change),
except in encodings converted whole (UTF-16, UTF-32, ISO-2022-JP); where the encoding lacks the
window's Japanese, the error column holds the English message. A byte order mark at the start of
the table comes back at the start of the output, and a table whose header line ends in CR LF is
written with CR LF, as Excel wants them. Text that is not valid in its encoding stops the run at
its line with a hint that names both ways out: save the table as "CSV UTF-8", or name its encoding.

--separator=';' and --decimal=, read CSV as European Excel and R's write.csv2 write it (12,5), and
write the output the same way, the window's numbers and the standard answers alike; the window then
reads 12,5 as the window does where the decimal sign is a comma (and refuses 12.5).

Options:
  --format=csv|tsv    table format of input and output
  --separator=,|;|tab the field separator of input and output (before --format)
  --decimal=.|,       the decimal sign of the numbers read and written
  --encoding=NAME     encoding of input and output: utf-8 (the default), cp932 (Shift_JIS as
                      Excel writes it in Japan), or any other name that iconv -l lists
  --bom               start the output with a UTF-8 byte order mark, so that Excel reads it as UTF-8
  --columns=KNOWN=NAME,...
                      read known columns from columns of other names, for example
                      --columns=n1=例数1,mean1=平均1,sd1=標準偏差1 (the option may be repeated)
  --known-sd=0|1      default for known_sd (0: F test, then pooled or Welch t test; 1: z test)
  --level=LEVEL       default significance level, a number between 0 and 1 (0.05)
  --mu=MU             default difference under the null hypothesis (0)
  --sided=1|2         default kind of test (2: two-sided)
  --test=auto|welch|pooled
                      the t test of the standard answers (auto: the window's rule)
  --window-only       write only the window's answers
  --standard-only     write only the standard answers (and error), leaving out the window's sums,
                      which grow with the sizes; the standard columns are those of a full run
  -j, --threads=N     run the rows on N threads (default: one for every core)
  -o, --output=FILE   write to FILE (below)
  --help              this text, in Japanese where LC_ALL, LC_MESSAGES or LANG names ja
  --version           the program's name and version

-o FILE writes the table to a temporary file in FILE's folder (one of no name, where the file system
makes one), which takes the name only once the whole table is written and on disk, with the
permissions of the file it replaces; a run that fails or is stopped by any signal (Ctrl-C, Ctrl-\,
SIGTERM, SIGKILL ...) leaves FILE as it was and nothing beside it, and a file past the limit of a
file's size (ulimit -f) is a write error (2). A file that you may not write (read-only, or another
user's) is never replaced. A symbolic link is followed to its file; a device, a FIFO, and a
file the shell has open for the program (-o /dev/stdout) are written in place; a folder, or the file
being read, is refused. Every message about the output names FILE.

Standard error names each row that was not done, with its line in the input and its message in the
user's language and the terminal's character set ("line 3: '9.5' is not an integer"), as the
table's error column holds it. A header that names none of the columns, such as a title above the
real header, is named with what it holds. On a terminal a line on standard error shows the
progress, the share done and the time left where the table is a file, within rows of huge sizes
too, unless the table goes to that same terminal.
Exit status: 0 all rows done (a row at a level or mu the window has no test for is done with the
standard answers), 1 some rows have errors, 2 unusable command line, file, header or output (the
run stops there). A reader that goes away early (| head) ends the program quietly, as
it ends cat; where SIGPIPE is ignored, that is a write error (2).
)";

// The Japanese counterpart, with the same sections in the same order as the English, so that a
// change in one is easy to place in the other. Option names, column names and values such as cp932
// or two-sided stay in ASCII because the user types them as they stand. Padding counts a
// full-width character as two terminal cells: --encoding=名前 with its indent takes 17 cells and
// five spaces bring the description to cell 22, where the English one starts too.
// TableWriter::write also names --encoding in its error messages, in both languages, so renaming
// that option means changing those as well. The rule for ending a raw literal holds here too.
const char* const Japanese = R"(使い方: meandiff-batch [オプション] [ファイル]
要約統計量の表の各行について meandiff のウィンドウと同じ平均値の差の検定を行い、答えの列を加えた表を
書き出します。ファイルは CSV または TSV です (--format で指定、なければ拡張子 .tsv / .tab で判断し、
それ以外は CSV。欧州の表計算ソフトや R の write.csv2 が書く CSV は --separator=';')。ファイルを
省略するか - のときは標準入力から読みます。表計算ソフト・pandas・Python の csv が書く引用符付きの
フィールドも読めます。R の write.table のようにフィールド内の引用符の前にバックスラッシュを置いた形
("a \"q\" b") も読み、そのまま書き戻します。行末は LF、CR LF、CR のどれでもかまいません。空行と空のフィールドだけの行
(",,,,,,") は、見出しの前でも読み飛ばします。見出しは何かが書かれた最初の行でなければなりません。

読む列 (大文字小文字と前後の空白は区別しません): n1, mean1, sd1, n2, mean2, sd2 (必須)、known_sd (0/1:
母集団の標準偏差は既知)、level (有意水準。0 と 1 の間の数で、0.05、0.050、.05、5e-2 はどれも同じ)、
sided (1: 片側検定, 2: 両側検定)、alternative (two-sided、greater、less。大文字小文字は問わず、R の書く
two.sided も可)、mu (帰無仮説での差 mean1 - mean2。既定は 0。R の t.test(mu = ) と同じ) (省略可)。
--columns を使うと、これらを別の名前の列から読めます。表のすべての列は、これ以外の列も含めてそのままの
順に書き戻され、その後に答えの列が続きます。数はウィンドウの入力欄と同じく、全角の数字・符号・小数点・
指数の文字 (９、４８．５) でも書け、前後の全角空白やノーブレークスペースは空白として扱います。標本数は、
整数を表す別の形でも書けます: 欠損値を含む列を pandas が書く 9.0、R が 100000 を書く 1e+05、2E6、1.5e3。
9.5、1e-1、32 ビットを超える標本数は受け付けません。sided 2.0 と known_sd 0.0 はその整数として読み、
known_sd は True と False でも書けます。R、pandas、表計算ソフトが書く欠損値 (NA、NaN、nan、N/A、#N/A) は、
省略可の列では空のセルとして既定値をとり、必須の列ではその値がないというエラーになります。

判断に使う列: verdict_exact (または p_exact と信頼区間)。これらは互いに、また R と一致します。
ウィンドウの verdict は、下のウィンドウ独自の規則によるものです。

ウィンドウの答え (ウィンドウと同じ桁): test (z, pooled, welch), f, prob_f, statistic, df, p, verdict。
続く error は、行が読めないときや計算が止まったときにウィンドウが表示するメッセージで、利用者の言語で
書きます (日本語の利用者にはウィンドウの日本語のまま)。ウィンドウの検定は有意水準 0.05 と 0.01、差 0 の
ときだけです。それ以外の有意水準や mu ではウィンドウの答えを空にして error に理由を書き、標準的な答えは
示します。ウィンドウ独自の規則に従い、通常の答えとは次の点が異なります。
  - F 検定は大きい分散を小さい分散で割り、固定の有意水準 0.025 で上側確率をとります (prob_f)。
  - statistic は絶対値で、片側検定は観測された差の向きの検定です。
  - Welch 検定の p は自由度を整数に丸めて (ちょうど半分は偶数へ) 求め、df は小数のまま示します。
    このため標本の小さい Welch の行では、p_exact が有意水準を超えていても「rejected」となることが
    あります。z がおよそ 106.6 を超えるとウィンドウの計算はオーバーフローで止まります。
  - p にはウィンドウの和の丸め誤差が含まれ、自由度が大きいほど、また t が 0 に近いほど大きくなります。
    絶対値でおよそ 1e-20 * df / t、t が 2e-10 * sqrt(df) 付近で p がほぼ 1 のときは最大
    1.5e-10 * sqrt(df) です。t が 2 付近なら df 10^5 で 2e-16、df 10^7 で 2e-14 です。正確な値は
    p_exact です。
  - 数はウィンドウと同じ規則で読みます: 標本数は 16 進数でも書け ($10 は 16)、"1e" は 1 と読み、
    負の標準偏差はその絶対値として扱います。平均と標準偏差は、文字列に最も近い拡張精度の値を
    倍精度に丸めたもので、1 万に数個の文字列では、文字列に最も近い倍精度の値の隣の値になります。

標準的な答え (同じ検定について R の t.test や scipy の ttest_ind_from_stats、z 検定では scipy.stats.norm
が示す値。Boost.Math により倍精度で、double の最小の非正規化数まで、標準偏差の大きさによらず、R や scipy
と同じくすべての数を最も近い倍精度の値として読んで計算): diff (mean1 - mean2、符号付き)、se (その標準
誤差)、ci_low と ci_high (1 - level の信頼区間。両側検定では両側、片側検定では検定の向きの側の限界だけを
示し、反対側は R の t.test と同じく inf または -inf。区間が mu を含まないのは p_exact < level のときに
限ります)、df_exact (n1 + n2 - 2 または小数の Welch 自由度)、p_exact ((diff - mu) / se について、両側、
観測された差の向きの片側、または行の alternative が示す側。1e-10 以上では相対誤差およそ 1e-14、裾の
遠くでは 3e-13)、prob_f_exact (上と同じ分散比の検定を、標準偏差の 2 乗の比を倍精度の
演算で求めた値 (R の pf が受け取る値) で。その比での正確な上側確率に対してどの標本数でも相対誤差
2e-14 以内。比そのものの丸め (最後の桁の 1.5 単位まで) は上側確率を |d ln p / d ln f| 倍だけ動かし、
裾の遠いほど、自由度の大きいほど大きく、自由度 1,000 で上側確率 1e-112 のとき 1.6e-14、自由度 10^6 で
1e-174 のとき 1e-12、自由度 10^7 で非正規化数の上側確率のとき 5e-12 です。
R の pf も同じだけずれます)、hedges_g (偏りを補正した (mean1 - mean2) / 併合標準偏差、t 検定のみ)、
verdict_exact (p_exact < level なら "rejected"、そうでなければ "not rejected")、test_exact (答えの検定:
z、pooled、welch)。行のセル (6 つの入力と選択) が読めれば、ウィンドウの計算が止まったときやウィンドウに
検定のないときも示します。t 検定は --test の指定によります: auto はウィンドウの規則を prob_f_exact に
当てはめたもの (0.025 を超えるとき、または標本の 1 つが 1 個の値で比べる分散がないときは pooled、
それ以外は welch)、welch は R の t.test の既定、pooled は var.equal = TRUE です。数は読み戻して同じ値に
なる最も短い形で書きます。

alternative: R の t.test と同じく、前もって定めた側。greater は mean1 - mean2 > 0、less は
mean1 - mean2 < 0 を検定し、観測された差が逆向きでも同じです (そのとき p_exact は 1/2 を超えます)。
ウィンドウの検定は片側になります。two-sided では両側です。これと異なる sided の値はエラーです。
alternative のない行の答えは今までと同じです。

文字コード: 表は UTF-8、または --encoding で指定した、iconv の知っている任意の文字コード (cp932: 日本語版
Windows の Excel が「CSV (コンマ区切り)」で保存する Shift_JIS、windows-1252、euc-jp、utf-16le など) で、
出力も同じ文字コードで書きます。計算に使わない列は、CP932 でも (Unicode を経ると変わる NEC と IBM の
重複文字も) 元のバイトのまま書き戻します。ただし全体を変換する文字コード (UTF-16、UTF-32、ISO-2022-JP)
を除きます。ウィンドウの日本語を表せない文字コードでは、error の列に英語のメッセージを書きます。
表の先頭にバイト順マーク (BOM) があれば出力の先頭にも付け、見出しの行が CR LF で終わる表は CR LF で
書きます。どちらも Excel で開くためです。文字コードとして正しくないテキストは、その行で実行を止め、
「CSV UTF-8」で保存するか文字コードを指定するかの両方の対処を示します。

--separator=';' と --decimal=, を付けると、欧州の Excel や R の write.csv2 が書く CSV (12,5) を読み、
出力もウィンドウの数・標準的な答えともに同じ形で書きます。このときウィンドウは、小数点がコンマの
地域のウィンドウと同じく 12,5 を読みます (12.5 は受け付けません)。

オプション:
  --format=csv|tsv    入力と出力の形式
  --separator=,|;|tab 入力と出力のフィールドの区切り (--format より優先)
  --decimal=.|,       読み書きする数の小数点
  --encoding=名前     入力と出力の文字コード: utf-8 (既定)、cp932 (日本の Excel が書く Shift_JIS)、
                      または iconv -l が示す任意の名前
  --bom               出力の先頭に UTF-8 のバイト順マークを付けます (Excel が UTF-8 として読みます)
  --columns=既知の列=列名,...
                      既知の列を別の名前の列から読みます。例:
                      --columns=n1=例数1,mean1=平均1,sd1=標準偏差1 (くり返し指定できます)
  --known-sd=0|1      known_sd の既定値 (0: F 検定のあと併合または Welch の t 検定、1: z 検定)
  --level=有意水準     有意水準の既定値。0 と 1 の間の数 (0.05)
  --mu=差             帰無仮説での差の既定値 (0)
  --sided=1|2         検定の種類の既定値 (2: 両側検定)
  --test=auto|welch|pooled
                      標準的な答えの t 検定 (auto: ウィンドウの規則)
  --window-only       ウィンドウの答えだけを書きます
  --standard-only     標準的な答え (と error) だけを書き、標本数とともに長くなるウィンドウの和を
                      省きます。標準的な答えの列は、すべてを計算したときと同じです
  -j, --threads=N     N 個のスレッドで行を計算します (既定: コアごとに 1 つ)
  -o, --output=FILE   FILE に書きます (下記)
  --help              この説明 (LC_ALL、LC_MESSAGES、LANG が ja を示すときは日本語、ほかは英語)
  --version           プログラム名とバージョン

-o FILE: 表を FILE と同じフォルダーの一時ファイル (ファイルシステムが作れるときは名前のないもの) に書き、
表をすべて書き終えてディスクに記録してから、置き換えるファイルのアクセス権のまま FILE の名前にします。
失敗したり、どのシグナルで止められたり (Ctrl-C、Ctrl-\、SIGTERM、SIGKILL など) した実行も FILE を
元のままにし、そばに何も残しません。ファイルの大きさの上限 (ulimit -f) を超えると書き込みエラー (2)
です。書き込めないファイル (読み取り専用や他の利用者のもの) は置き換え
ません。シンボリックリンクはその先のファイルに書き、デバイス・FIFO・シェルが開いて渡したファイル
(-o /dev/stdout) にはそのまま書き込みます。フォルダーや、読み込む表そのものは指定できません。出力に
ついてのメッセージはすべて FILE の名前を示します。

標準エラー出力には、計算できなかった各行を入力の行番号とともに、利用者の言語と端末の文字コードで
示します ("3 行目: '9.5' は整数ではありません")。表の error の列と同じ文です。必要な列を 1 つも含まない
見出し (本当の見出しの上の表題など) は、その中身を示して知らせます。端末では、標準エラー出力の 1 行に
進み具合を示します (表がファイルなら終わった割合と残り時間、標本数の非常に大きい行の途中も)。ただし
表を同じ端末に書くときは示しません。
終了コード: 0 すべての行を計算 (ウィンドウに検定のない有意水準や mu の行は、標準的な答えで計算済み)、
1 エラーの行あり、2 コマンドライン・ファイル・見出し・出力が不正
(そこで止まります)。読み手が途中でいなくなると (| head)、cat と同じく何も言わずに終わります。SIGPIPE を
無視しているときは書き込みエラー (2) になります。
)";

} // namespace

// Japanese is the one case tested for, so a Language value added later gets the English text until
// it has a branch of its own. The result is never null, ends in a zero byte and points to static
// storage: it stays valid for the whole run, and the caller must neither free nor modify it. Both
// pointers are constants set at compile time, so the call cannot fail, is fine from several
// threads at once, and works even before main has started.
const char* UsageText(Language language) { return language == Language::Japanese ? Japanese : English; }

} // namespace meandiff::batch
