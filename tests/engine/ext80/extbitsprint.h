#pragma once

#include "engine/ext80/format.h"

#include <cstdio>
#include <ostream>

namespace meandiff::fp {

// GoogleTest shows a failing encoding as sign and exponent, then significand: 3FFF:8000000000000000.
inline void PrintTo(ExtBits b, std::ostream* out) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04X:%016llX", b.signExponent,
                  static_cast<unsigned long long>(b.significand));
    *out << buf;
}

} // namespace meandiff::fp
