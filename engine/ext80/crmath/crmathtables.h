#pragma once

#include <cstdint>

// The constants and tables of the fast paths of exp, ln and atan (exp.cpp, ln.cpp, atan.cpp), written
// by crmath-tables.py. Each is an exact real rounded once to nearest; QN means scaled by 2^N.
namespace meandiff::fp::crmath {

// A 128-bit integer as two words; the fast paths read it back as unsigned __int128.
struct Word128 {
    std::uint64_t high;
    std::uint64_t low;
};

// ln: for the significand m in [1, 2) rounded to 1 + i/256, entries i >= LnHalveIndex reduce m/2
// (in [0.706, 1]) rather than m, so that the reduced argument lies in [0.706, 1.413].
inline constexpr int LnHalveIndex = 106;

extern const Word128 Ln2Q128;                 // ln 2
extern const std::uint64_t Ln2Over128Q192[3]; // ln(2)/128, most significant word first
extern const std::uint64_t InvLn2Times128Q56; // 128/ln 2
extern const Word128 HalfPiQ128Low;           // pi/2 - 1
extern const std::uint64_t HalfPiRounded;     // pi/2 in Q63: the extended significand of pi/2

extern const Word128 ExpTableQ127[128];             // 2^(j/128)
extern const std::uint32_t LnReciprocalQ24[257];    // c_i: 1/(1 + i/256), or 2/(1 + i/256) from LnHalveIndex
extern const Word128 LnMinusLogReciprocalQ128[257]; // -ln(c_i) in two's complement
extern const Word128 AtanTableQ128[65];             // atan(j/64)

} // namespace meandiff::fp::crmath
