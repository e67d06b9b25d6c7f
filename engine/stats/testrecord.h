#pragma once

#include <cstdint>
#include <string>

namespace meandiff {

// The two verdicts, shared by the procedure and the texts that present its outcome.
inline constexpr const char* NotRejectedText = "棄却されませんでした。";
inline constexpr const char* RejectedText = "棄却されました。";

// The test a run did: the z test with known standard deviations, or after the F-test the t test
// with a pooled standard deviation or Welch's. The values are those a stored record has always held.
enum class TestKind : std::int32_t { Z = 0, Pooled = 1, Welch = 2 };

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
    TestKind TestMode = TestKind::Z;

    friend bool operator==(const TestRecord&, const TestRecord&) = default;
};

} // namespace meandiff
