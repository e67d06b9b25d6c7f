#pragma once

#include "engine/stats/testrecord.h"

#include <string>

namespace meandiff {

class RunControl;

// The three choices of a run.
struct TestChoices {
    double level = 0.05; // the significance level
    bool twoSided = true;
    bool sdKnown = false; // population SDs known: z test instead of the F and t tests
};

inline constexpr const char* VarianceVerdictPrefix = "等分散の仮定は";

enum class RunOutcome { Completed, GuardRefused };

// One run of the two-sample test on the inputs held in the record. Returns GuardRefused, having
// written nothing, when a size is below 1. Otherwise writes the outcome of the z test, or of the
// F-test followed by the pooled or Welch t test.
//
// Every stored value is the extended result of its whole formula rounded to double once; later
// steps read the stored double. Raises EMathError at the first division by zero, invalid operation
// or value too large for a double, and EIntOverflow when the degrees of freedom leave the 32-bit
// range. A raised run leaves the fields of its completed steps stored and nothing else.
//
// With a control the run reports the progress of its sums there and raises RunCancelled at the next
// checkpoint once the control is cancelled; the record then holds a partial run.
RunOutcome RunTest(TestRecord& record, const TestChoices& choices, RunControl* control = nullptr);

// Whether a completed run rejected the null hypothesis of equal means: its p value at most the level.
// The run writes NullVerdict by this rule; a front end that words the verdict itself asks it here.
inline bool NullHypothesisRejected(const TestRecord& record) { return record.ProbT <= record.SigLevelValue; }

} // namespace meandiff
