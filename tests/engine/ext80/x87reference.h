#pragma once

// What the x87 itself gives, for comparing our software extended type with it bit for bit: the
// instructions that no C++ operator names (a rounded square root, integer stores rounded to nearest
// or truncated), and glibc's exact long double digits. x86 only.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace meandiff::fp::x87 {

inline long double squareRoot(long double x) {
    long double root;
    __asm__("fsqrt" : "=t"(root) : "0"(x));
    return root;
}

inline std::int64_t toInt64(long double v, bool nearest) {
    std::int64_t out;
    if (nearest)
        __asm__("fistpll %0" : "=m"(out) : "t"(v) : "st");
    else
        __asm__("fisttpll %0" : "=m"(out) : "t"(v) : "st");
    return out;
}

inline std::int32_t toInt32(long double v, bool nearest) {
    std::int32_t out;
    if (nearest)
        __asm__("fistpl %0" : "=m"(out) : "t"(v) : "st");
    else
        __asm__("fisttpl %0" : "=m"(out) : "t"(v) : "st");
    return out;
}

// The 18 significant digits of |x| and its decimal exponent, as "DDDDDDDDDDDDDDDDDD E", from
// glibc's printf, which is exact for long double. For a finite, non-zero x.
inline std::string printfDigits18(long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(x));
    std::string digits;
    for (const char* p = buf; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    return digits + " " + std::to_string(std::atoi(std::strchr(buf, 'e') + 1));
}

} // namespace meandiff::fp::x87
