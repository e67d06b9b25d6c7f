#pragma once

#include <cstdint>
#include <string>

namespace meandiff {

// The two verdicts, shared by the procedure and the texts that present its outcome.
inline constexpr const char* NotRejectedText = "棄却されませんでした。";
inline constexpr const char* RejectedText = "棄却されました。";

// Everything one two-sample test needs and produces. Plain data: the input fields write the six
// inputs, the test procedure writes everything else, the result texts read the outcome.
struct TestRecord {
    // Inputs, as the input fields last accepted them.
    std::int32_t Count1 = 0;
    std::int32_t Count2 = 0;
    double Mean1 = 0;
    double Mean2 = 0;
    double Sd1 = 0; // may be negative or zero: only its square is used
    double Sd2 = 0;

    // Intermediates and outcome; each mode writes only its own (see RunTest).
    double PooledSd = 0;
    double Var1 = 0;
    double Var2 = 0;
    double ZValue = 0;
    double FValue = 0; // larger variance over the smaller, >= 1
    bool EqualVariance = false;
    double TValue = 0;
    double DegFree = 0; // whole for the pooled test, in general a fraction for Welch's
    std::int32_t FDegFree1 = 0;
    std::int32_t FDegFree2 = 0;
    double ProbT = 0;
    double ProbF = 0;
    double SigLevelValue = 0;
    double FTestLevel = 0;
    std::string VarianceVerdict;
    std::string NullVerdict;
    std::int32_t TestMode = 0; // 0 = z test, 1 = pooled t test, 2 = Welch t test

    friend bool operator==(const TestRecord&, const TestRecord&) = default;
};

} // namespace meandiff
