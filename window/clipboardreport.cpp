#include "window/clipboardreport.h"

QString MakeClipboardReport(const ClipboardTexts& t) {
    const QString crlf = QStringLiteral("\r\n");
    // The labels are the report's own, not the window's: full-width digits and "Ｆ", "検定方法",
    // and "確率" for both probabilities; the statistic comes before its p value and the degrees of
    // freedom.
    const std::pair<QString, const QString*> items[] = {
        {QStringLiteral("標本数１"), &t.NSamples1},
        {QStringLiteral("平均値１"), &t.Mean1},
        {QStringLiteral("標準偏差１"), &t.Sd1},
        {QStringLiteral("標本数２"), &t.NSamples2},
        {QStringLiteral("平均値２"), &t.Mean2},
        {QStringLiteral("標準偏差２"), &t.Sd2},
        {QStringLiteral("有意水準"), &t.SigLevel},
        {QStringLiteral("検定方法"), &t.KindOfTest},
        {QStringLiteral("Ｆ値"), &t.FValue},
        {QStringLiteral("確率"), &t.ProbF},
        {t.TLabel, &t.TValue},
        {QStringLiteral("確率"), &t.ProbT},
        {QStringLiteral("自由度"), &t.DegFree},
    };
    QString report;
    for (const auto& [label, value] : items)
        report += label + u'\t' + *value + crlf;
    report += QStringLiteral("結論") + crlf;
    report += t.Conclusion + crlf;
    return report;
}
