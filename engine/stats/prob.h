#pragma once

#include "engine/ext80/ext.h"

#include <cstdint>

// Distribution functions of the standard normal, Student's t and the F distribution, in
// extended arithmetic (fp::Ext). The operation order is part of the result: it fixes the last
// digits, so each step is written exactly as the formula reads. Pure; no allocation.
namespace meandiff {

class RunControl;

// Probability that a standard normal variable lies between 0 and x (Phi(x) - 1/2), never more
// than 0.5. For x >= 0. Raises the overflow error for x above about 106.5583, where e^(x*x)*2*pi
// leaves the extended range.
fp::Ext NormalProb(fp::Ext x);

// Probability that a Student t variable with df degrees of freedom lies between 0 and t, never
// more than 0.5. For df >= 1 and t >= 0; makes at most TProbTerms(df) passes. df = 0 raises
// division by zero (invalid operation when t = 0). With a control, reports its progress and raises
// RunCancelled between blocks of terms once the control is cancelled.
fp::Ext TProb(std::int32_t df, fp::Ext t, RunControl* control = nullptr);

// Lower cumulative probability P(F <= f) of an F variable with df1 and df2 degrees of freedom,
// kept within [0, 1]. For df1, df2 >= 0 and f >= 1; makes at most FProbTerms(df1, df2) passes.
// df1 = 0 gives 0; df2 = 0 raises division by zero (invalid operation when df1 = 0 too). The
// control as for TProb.
fp::Ext FProb(std::int32_t df1, std::int32_t df2, fp::Ext f, RunControl* control = nullptr);

// The passes of the full sums: what a progress display expects before it knows where a sum stops.
std::int64_t TProbTerms(std::int32_t df);
std::int64_t FProbTerms(std::int32_t df1, std::int32_t df2);

} // namespace meandiff
