#pragma once

#include "engine/stats/testrecord.h"

#include <cstdint>

namespace meandiff {

// A fresh record holding the six inputs, as the window's fields store them, and nothing else.
inline TestRecord inputs(std::int32_t n1, double m1, double s1, std::int32_t n2, double m2, double s2) {
    TestRecord r;
    r.Count1 = n1;
    r.Mean1 = m1;
    r.Sd1 = s1;
    r.Count2 = n2;
    r.Mean2 = m2;
    r.Sd2 = s2;
    return r;
}

} // namespace meandiff
