#pragma once

#include <QString>

// What the window shows at the moment of the Copy command, item by item.
struct ClipboardTexts {
    QString NSamples1, Mean1, Sd1, NSamples2, Mean2, Sd2;
    QString SigLevel, KindOfTest; // the chosen items' texts
    QString FValue, ProbF;
    QString TLabel; // the current caption of the statistic's label, "ｔ値" or "ｚ値"
    QString TValue, ProbT, DegFree;
    QString Conclusion; // with its own CR LF line breaks
};

// The tab-separated report of fifteen items: label, TAB, value for the first thirteen, then "結論"
// and the conclusion; every item ends with CR LF. Pure; any text may be empty.
QString MakeClipboardReport(const ClipboardTexts& texts);
