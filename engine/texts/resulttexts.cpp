/*
 * Turns a completed test's record into display texts, TestMode alone deciding whether the F test,
 * degrees of freedom and variance verdict appear.
 */
#include "engine/texts/resulttexts.h"

#include "engine/texts/crlf.h"
#include "engine/texts/numtext.h"

#include <cmath>

namespace meandiff {

ResultTexts MakeResultTexts(const TestRecord& r, const NumberFormat& format) {
    const auto number = [&format](double value) { return FloatToStr(value, format); };
    const bool tTest = r.TestMode != TestKind::Z;
    ResultTexts texts;
    if (tTest) {
        texts.FValueText = number(r.FValue);
        texts.ProbFText = number(r.ProbF);
        texts.TValueText = number(r.TValue);
        texts.DegFreeText = number(r.DegFree);
    } else {
        // The z value takes the t value's text; the three optional texts stay unset.
        texts.TValueText = number(r.ZValue);
    }
    texts.ProbTText = number(r.ProbT);

    std::string& c = texts.ConclusionText;
    if (tTest)
        c += r.VarianceVerdict + CrLf;
    c += "帰無仮説は有意水準 " + number(r.SigLevelValue) + " で" + r.NullVerdict + CrLf;
    if (tTest) {
        // The same rounding that gave TProb its degrees of freedom: halves to the even neighbour.
        const auto whole = static_cast<double>(std::llrint(r.DegFree));
        // No line break follows, so the next words join this line; 16.5 reads 16 here but stays
        // 16.5 in DegFreeText.
        c += "自由度 " + number(whole) + " における";
    }
    c += std::string("Ｐの値は") + CrLf + texts.ProbTText + CrLf + "です。";
    return texts;
}

} // namespace meandiff
