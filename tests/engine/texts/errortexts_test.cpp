#include "engine/texts/errortexts.h"

#include <gtest/gtest.h>

namespace meandiff {
namespace {

// The general error display appends "." only when the message's last character sorts after it.
TEST(WithFinalPeriod, AppendsAPeriodOnlyAfterCharactersThatSortAfterIt) {
    const std::pair<const char*, const char*> rows[] = {
        {"0 による浮動小数点数除算", "0 による浮動小数点数除算."},
        {"クリップボードを開くことができません", "クリップボードを開くことができません."},
        {"ends with a letter", "ends with a letter."},
        {"ends with a digit 7", "ends with a digit 7."},
        {"ends with a period.", "ends with a period."},
        {"ends with a bracket (x)", "ends with a bracket (x)"},
        {"ends with a hyphen -", "ends with a hyphen -"},
        {"", ""},
    };
    for (const auto& [message, shown] : rows)
        EXPECT_EQ(withFinalPeriod(message), shown) << message;
}

// The arithmetic raises kinds; the words are chosen here, and any other error speaks for itself.
TEST(ErrorText, NamesEachKindInTheUsersWords) {
    EXPECT_EQ(ErrorText(EMathError(MathErrorKind::ZeroDivide)), "0 による浮動小数点数除算");
    EXPECT_EQ(ErrorText(EMathError(MathErrorKind::InvalidOp)), "不正な浮動小数点数演算命令");
    EXPECT_EQ(ErrorText(EMathError(MathErrorKind::Overflow)), "浮動小数点数のオーバーフロー");
    EXPECT_EQ(ErrorText(EIntOverflow()), "自由度が整数の範囲を超えています");
    EXPECT_EQ(ErrorText(EConvertError(ErrorKind::NotAnInteger, "'x' は整数ではありません")),
              "'x' は整数ではありません");
    EXPECT_EQ(GeneralErrorText(EMathError(MathErrorKind::Overflow)), "浮動小数点数のオーバーフロー.");
}

// A front end that words errors itself goes by their kind; an error that is not the engine's has none.
TEST(KindOf, NamesTheKindOfEveryEngineError) {
    EXPECT_EQ(KindOf(EConvertError(ErrorKind::NotANumber, "x")), ErrorKind::NotANumber);
    EXPECT_EQ(KindOf(EMathError(MathErrorKind::ZeroDivide)), ErrorKind::ZeroDivide);
    EXPECT_EQ(KindOf(EMathError(MathErrorKind::InvalidOp)), ErrorKind::InvalidOp);
    EXPECT_EQ(KindOf(EMathError(MathErrorKind::Overflow)), ErrorKind::Overflow);
    EXPECT_EQ(KindOf(EIntOverflow()), ErrorKind::IntOverflow);
    EXPECT_EQ(KindOf(std::runtime_error("other")), std::nullopt);
}

} // namespace
} // namespace meandiff
