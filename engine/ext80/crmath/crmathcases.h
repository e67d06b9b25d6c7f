/*
 * Test data and helpers for checking exp, ln and atan bit for bit. A constant table pairs each
 * argument's encoding with the one result encoding that counts as correct, so a check compares
 * bits and needs no tolerance. A formatter turns an encoding into text for failure messages. A
 * generator supplies significands for sampled arguments; its caller chooses sign and exponent and
 * passes in the random engine, whose state is the only thing that changes between calls. The table
 * and functions are inline, so several translation units can include them.
 */
#pragma once

#include "engine/ext80/ext.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

// Arguments whose exact results lie closest to a rounding boundary, with their correctly rounded
// results (from MPFR). Shared by the engine's own tests and the comparison with MPFR.
namespace meandiff::crmathcases {

// One row of the table. In the braces an encoding is the significand, integer bit included,
// followed by the sign and biased exponent in one 16-bit pattern. For example {0xC000000000000000,
// 0xC000} is -3: the top bit of 0xC000 is the sign, the remaining 0x4000 is one above the bias
// 0x3FFF, and the significand is 1.5, giving -1.5 * 2. A zero exponent field with the integer bit
// clear is a subnormal or zero.
struct HardCase {
    // Selects the function to run for the row. Compare it by content, not by pointer, since equal
    // literals need not share an address. Rows for the three functions are interleaved, so a loop
    // has to look at this on each row.
    const char* function; // "exp", "ln" or "atan"
    fp::ExtBits argument;
    fp::ExtBits expected;
    // The distance shows how much precision a row demands. For a normal result the fast
    // evaluation's 128-bit value has 64 bits below the rounded significand, so one ulp is 2^64 of
    // its units: 2^-58.8 ulp is about 37 units from the midpoint, while 2^-66.0 ulp is a quarter
    // of a unit, which no error bound of a whole unit can settle. Which path a row takes is
    // recorded only in this text.
    const char* note; // where it was found, and its distance from the midpoint in ulps of the result
};

// Found by tests/tools/crmath-hardcases.cpp (a million random samples per function, seed 19). The
// distances come from MPFR at 320 bits; "accurate path" marks the arguments that the fast
// evaluation leaves undecided. In [2^64, 2^65) atan x rounds below pi/2's own rounding up to
// x = 2 * 0xEE39EF044A96EE30 (about 1.861 * 2^64), where pi/2 - atan x falls under the distance
// 2^-64.9 from pi/2 down to that midpoint; the crossing came from mpmath at 400 bits.
// clang-format off
inline constexpr HardCase HardCases[] = {
    {"exp", {0xBB4F3F1877E6AB70ULL, 0x4002}, {0xED1C1178E8EEA2CEULL, 0x400F}, "random in the engine's range, 2^-24.7 ulp"},
    {"exp", {0xE47274AF4E92F312ULL, 0xC00B}, {0xAFA0CA7E9F9B3621ULL, 0x16CC}, "random in the engine's range, 2^-22.7 ulp"},
    {"exp", {0xAA8BB39B1B3558E4ULL, 0xC00A}, {0x9AA5133FAD99D8C1ULL, 0x309E}, "random in the engine's range, 2^-21.1 ulp"},
    {"exp", {0xC78D3E5766C39BCEULL, 0xC008}, {0xAC8B434C6DC90A27ULL, 0x3B7F}, "random in the engine's range, 2^-19.1 ulp"},
    {"exp", {0xD31FACB8E1BAF27AULL, 0x4004}, {0x8DB58C314E123B89ULL, 0x404B}, "random in the engine's range, 2^-19.1 ulp"},
    {"exp", {0x8EDF43F6B95995FEULL, 0x4005}, {0x857A58E6C75D9B86ULL, 0x4066}, "random in the engine's range, 2^-19.1 ulp"},
    {"ln", {0xDF48EC2406C988ECULL, 0x3FFE}, {0x8C02B7E1DDD41E6EULL, 0xBFFC}, "random in (0, 1), 2^-19.8 ulp"},
    {"ln", {0xB3F778DAB9EC852CULL, 0x3FFE}, {0xB46E845E1EE45CB1ULL, 0xBFFD}, "random in (0, 1), 2^-18.6 ulp"},
    {"ln", {0xB5D171B7AB7E408FULL, 0x3FFE}, {0xAF30F818E582BBC6ULL, 0xBFFD}, "random in (0, 1), 2^-18.3 ulp"},
    {"ln", {0xF990D775CF4165DAULL, 0x3FFE}, {0xD086C3E26824646AULL, 0xBFF9}, "random in (0, 1), 2^-18.3 ulp"},
    {"ln", {0xC83E4BF277B2A793ULL, 0x3FFE}, {0xFB8A1F8AE2FCE2CCULL, 0xBFFC}, "random in (0, 1), 2^-18.1 ulp"},
    {"ln", {0xE205D241396EFBF5ULL, 0x0FD0}, {0x85959B82FC6AC1B4ULL, 0xC00C}, "random in (0, 1), 2^-18.1 ulp"},
    {"atan", {0xBB4309CF0A2D20A9ULL, 0x4009}, {0xC8F9FB1E0348DD09ULL, 0x3FFF}, "random in [2^-16, 2^17), 2^-20.8 ulp"},
    {"atan", {0xA3471C267AB54C14ULL, 0x4004}, {0xC5ED4286EE7AEEC3ULL, 0x3FFF}, "random in [2^-16, 2^17), 2^-20.0 ulp"},
    {"atan", {0xCBB939846AA867EAULL, 0x3FF5}, {0xCBB92EC41422DB98ULL, 0x3FF5}, "random in [2^-16, 2^17), 2^-19.1 ulp"},
    {"atan", {0xD7A0F966374C6339ULL, 0x400A}, {0xC9065B321AE25100ULL, 0x3FFF}, "random in [2^-16, 2^17), 2^-18.9 ulp"},
    {"atan", {0xB132FAD238425F11ULL, 0x4000}, {0x9CB2999F0B6C0166ULL, 0x3FFF}, "random in [2^-16, 2^17), 2^-18.3 ulp"},
    {"atan", {0xF31F390CA257DF8AULL, 0x3FF2}, {0xF31F38C38AB98B91ULL, 0x3FF2}, "random in [2^-16, 2^17), 2^-17.9 ulp"},
    {"exp", {0xB1B72B63F972E499ULL, 0xC00C}, {0x00000010FC07FA41ULL, 0x0000}, "subnormal result, 2^-18.7 ulp"},
    {"exp", {0xB1B3E2801959750AULL, 0xC00C}, {0x000000269BE0AF40ULL, 0x0000}, "subnormal result, 2^-16.8 ulp"},
    {"exp", {0xB1C7E12E2100E27FULL, 0xC00C}, {0x0000000042AED673ULL, 0x0000}, "subnormal result, 2^-15.3 ulp"},
    {"ln", {0xFFE3308F545B113CULL, 0x3FFE}, {0xE6887E7949BE4673ULL, 0xBFF3}, "x within 2^-10 of 1, 2^-16.8 ulp"},
    {"ln", {0x8019BD58A89A77A8ULL, 0x3FFF}, {0xCDD613D00E457126ULL, 0x3FF4}, "x within 2^-10 of 1, 2^-16.4 ulp"},
    {"ln", {0x80356A2870037180ULL, 0x3FFF}, {0xD57C19A01806FCF7ULL, 0x3FF5}, "x within 2^-10 of 1, 2^-16.1 ulp"},
    {"ln", {0xFFFFFFFFFFFFFFFEULL, 0x3FFE}, {0x8000000000000001ULL, 0xBFC0}, "x within 2^16 ulps of 1, 2^-64.6 ulp, accurate path"},
    {"ln", {0x8000000000000006ULL, 0x3FFF}, {0xBFFFFFFFFFFFFFFCULL, 0x3FC2}, "x within 2^16 ulps of 1, 2^-58.8 ulp"},
    {"ln", {0xFFFFFFFFFFFFFFF4ULL, 0x3FFE}, {0xC000000000000005ULL, 0xBFC2}, "x within 2^16 ulps of 1, 2^-58.8 ulp"},
    {"exp", {0xBFFFFFFFFFFFFFFFULL, 0x3FC0}, {0x8000000000000002ULL, 0x3FFF}, "e^x near 0, 2^-66.0 ulp, accurate path"},
    {"exp", {0x9FFFFFFFFFFFFFFEULL, 0x3FC1}, {0x8000000000000002ULL, 0x3FFF}, "e^x near 0, 2^-63.2 ulp, accurate path"},
    {"exp", {0xB4FFFFFFFFFFFFC0ULL, 0x3FC6}, {0x800000000000005AULL, 0x3FFF}, "e^x near 0, 2^-63.2 ulp, accurate path"},
    {"exp", {0xB800000000000004ULL, 0xBFC2}, {0xFFFFFFFFFFFFFFF5ULL, 0x3FFE}, "e^x near 0, 2^-62.9 ulp, accurate path"},
    {"exp", {0xB400000000000008ULL, 0xBFC3}, {0xFFFFFFFFFFFFFFE9ULL, 0x3FFE}, "e^x near 0, 2^-62.5 ulp, accurate path"},
    {"exp", {0xBB8800000000044BULL, 0xBFCA}, {0xFFFFFFFFFFFFF447ULL, 0x3FFE}, "e^x near 0, 2^-62.0 ulp, accurate path"},
    {"atan", {0xA2EEBE1372A5D52EULL, 0x3FE1}, {0xA2EEBE1372A5D529ULL, 0x3FE1}, "atan x near 0, 2^-63.4 ulp, accurate path"},
    {"atan", {0xB4ADCD8A4D21C6B5ULL, 0x3FE1}, {0xB4ADCD8A4D21C6AEULL, 0x3FE1}, "atan x near 0, 2^-59.5 ulp"},
    {"atan", {0xA5E91F18DF921F3BULL, 0x3FE6}, {0xA5E91F18DF920800ULL, 0x3FE6}, "atan x near 0, 2^-58.7 ulp"},
    {"atan", {0xA20DCE5CE9EE44C3ULL, 0x4032}, {0xC90FDAA22168B591ULL, 0x3FFF}, "atan x for large x, 2^-67.0 ulp, accurate path"},
    {"atan", {0xB538C39FD297BB08ULL, 0x4034}, {0xC90FDAA22168BF62ULL, 0x3FFF}, "atan x for large x, 2^-61.3 ulp"},
    {"atan", {0xB4F6CDF8D55A98A0ULL, 0x4038}, {0xC90FDAA22168C207ULL, 0x3FFF}, "atan x for large x, 2^-60.8 ulp"},
    {"ln", {0xAB65E32163A105C7ULL, 0x7FCF}, {0xB0EE2D5CE56AFDAFULL, 0x400C}, "ln x far from 1, 2^-26.2 ulp"},
    {"ln", {0xB360CD5840D0B98FULL, 0x7F17}, {0xAEF033F1914BC6A3ULL, 0x400C}, "ln x far from 1, 2^-23.7 ulp"},
    {"ln", {0xBA6E47EBF448AA80ULL, 0x7E8E}, {0xAD74833394567A7EULL, 0x400C}, "ln x far from 1, 2^-23.5 ulp"},
    {"ln", {0xAAFD3C71B60045A6ULL, 0x0085}, {0xAFFD68908EE3B991ULL, 0xC00C}, "ln x far from 1, 2^-23.8 ulp"},
    {"ln", {0xB88E78366901D505ULL, 0x00A9}, {0xAF994A32FAAAE3F5ULL, 0xC00C}, "ln x far from 1, 2^-23.7 ulp"},
    {"ln", {0xB47F29847E53701BULL, 0x00B4}, {0xAF7AE15DC2B3E383ULL, 0xC00C}, "ln x far from 1, 2^-23.2 ulp"},
    {"exp", {0xB17217F7D1CF79ABULL, 0x400C}, {0xFFFFFFFFFFFFCD87ULL, 0x7FFE}, "the last argument with a finite result, 2^-1.2 ulp"},
    {"exp", {0xB17217F7D1CF79ACULL, 0x400C}, {0x8000000000000000ULL, 0x7FFF}, "the first argument that overflows, 2^-1.0 ulp"},
    {"exp", {0xB21DFE7F09E2BAA9ULL, 0xC00C}, {0x0000000000000001ULL, 0x0000}, "the last argument with a non-zero result, 2^-1.0 ulp"},
    {"exp", {0xB21DFE7F09E2BAAAULL, 0xC00C}, {0x0000000000000000ULL, 0x0000}, "the first argument that underflows to 0, 2^-1.0 ulp"},
    {"exp", {0xB16C8C671210EB2FULL, 0xC00C}, {0x8000000000001F91ULL, 0x0001}, "the last argument with a normal result, 2^-2.5 ulp"},
    {"exp", {0xB16C8C671210EB30ULL, 0xC00C}, {0x7FFFFFFFFFFFFF91ULL, 0x0000}, "the first argument with a subnormal result, 2^-2.5 ulp"},
    {"exp", {0x8000000000000000ULL, 0x3FBE}, {0x8000000000000000ULL, 0x3FFF}, "2^-65, the least argument of the fast path, 2^-2.0 ulp"},
    {"exp", {0x8000000000000000ULL, 0xBFBE}, {0x8000000000000000ULL, 0x3FFF}, "-2^-65, 2^-67.0 ulp, accurate path"},
    {"exp", {0x8000000000000000ULL, 0x3FFF}, {0xADF85458A2BB4A9BULL, 0x4000}, "1, 2^-2.4 ulp"},
    {"ln", {0x0000000000000001ULL, 0x0000}, {0xB21B38B6AA03736CULL, 0xC00C}, "the least subnormal, 2^-2.0 ulp"},
    {"ln", {0x7FFFFFFFFFFFFFFFULL, 0x0000}, {0xB16C8C671210EB30ULL, 0xC00C}, "the largest subnormal, 2^-1.0 ulp"},
    {"ln", {0x8000000000000000ULL, 0x0001}, {0xB16C8C671210EB30ULL, 0xC00C}, "the least normal, 2^-1.0 ulp"},
    {"ln", {0xFFFFFFFFFFFFFFFFULL, 0x7FFE}, {0xB17217F7D1CF79ACULL, 0x400C}, "the largest finite value, 2^-1.8 ulp"},
    {"ln", {0x8000000000000000ULL, 0x4000}, {0xB17217F7D1CF79ACULL, 0x3FFE}, "2, 2^-1.8 ulp"},
    {"ln", {0xB4FFFFFFFFFFFFFFULL, 0x3FFF}, {0xB1641795CE3CA979ULL, 0x3FFD}, "the last x reduced as m, 2^-2.7 ulp"},
    {"ln", {0xB500000000000000ULL, 0x3FFF}, {0xB1641795CE3CA97BULL, 0x3FFD}, "the first x reduced as m/2, 2^-5.7 ulp"},
    {"atan", {0x8000000000000000ULL, 0x3FDF}, {0x8000000000000000ULL, 0x3FDF}, "2^-32, the least argument of the fast path, 2^-2.6 ulp"},
    {"atan", {0x8000000000000000ULL, 0x3FF8}, {0xFFFEAAADDDD4B968ULL, 0x3FF7}, "2^-7, where atan b + atan v takes over, 2^-1.1 ulp"},
    {"atan", {0xFFFFFFFFFFFFFFFFULL, 0x3FF7}, {0xFFFEAAADDDD4B967ULL, 0x3FF7}, "just below 2^-7, 2^-1.1 ulp"},
    {"atan", {0x8000000000000000ULL, 0x3FFF}, {0xC90FDAA22168C235ULL, 0x3FFE}, "1, 2^-1.9 ulp"},
    {"atan", {0x8000000000000001ULL, 0x3FFF}, {0xC90FDAA22168C236ULL, 0x3FFE}, "just above 1, 2^-1.9 ulp"},
    {"atan", {0x8000000000000000ULL, 0x4006}, {0xC80FDBF7738AED7BULL, 0x3FFF}, "128, 2^-2.9 ulp"},
    {"atan", {0x8000000000000001ULL, 0x4006}, {0xC80FDBF7738AED7BULL, 0x3FFF}, "just above 128, where b = 0, 2^-2.9 ulp"},
    {"atan", {0x8000000000000000ULL, 0x403F}, {0xC90FDAA22168C234ULL, 0x3FFF}, "2^64: pi/2 - atan x still past the midpoint below pi/2 rounded, 2^-2.1 ulp"},
    {"atan", {0x8000000000000000ULL, 0xC03F}, {0xC90FDAA22168C234ULL, 0xBFFF}, "-2^64, 2^-2.1 ulp"},
    {"atan", {0xEE39EF044A96EE30ULL, 0x403F}, {0xC90FDAA22168C234ULL, 0x3FFF}, "the last x below that midpoint's crossing, 2^-66.1 ulp, accurate path"},
    {"atan", {0xEE39EF044A96EE31ULL, 0x403F}, {0xC90FDAA22168C235ULL, 0x3FFF}, "the first x above it: pi/2 rounded, 2^-68.4 ulp, accurate path"},
    {"atan", {0xFFFFFFFFFFFFFFFFULL, 0x403F}, {0xC90FDAA22168C235ULL, 0x3FFF}, "the last argument below 2^65, 2^-5.7 ulp"},
    {"atan", {0xC000000000000000ULL, 0xC000}, {0x9FE0BB5BD42AFFECULL, 0xBFFF}, "-3, 2^-2.0 ulp"},
};
// clang-format on

// An encoding as the failures show it: "SSEE:SIGNIFICAND" in hexadecimal.
inline std::string hex(fp::ExtBits b) {
    // The usual output is 4 + 1 + 16 characters and the terminator, 22 bytes. The 4 in the format
    // is a minimum width, not a limit, but even eight digits there would need only 26.
    char buf[32];
    // Zero padding keeps the columns aligned and the leading zeros of a subnormal significand
    // visible. The sign and exponent come first, the reverse of the table's braces: -3 prints as
    // C000:C000000000000000. The cast below is needed because std::uint64_t is unsigned long on
    // some platforms, while %llX requires unsigned long long.
    std::snprintf(buf, sizeof buf, "%04X:%016llX", b.signExponent,
                  static_cast<unsigned long long>(b.significand));
    // The characters are copied into the returned string, so nothing refers to the local array
    // after the return.
    return buf;
}

// A significand with the patterns where carries, exact cases and table boundaries hide, or a random one.
inline std::uint64_t significand(std::mt19937_64& random) {
    // The integer bit. Every case below returns with it set, so the result is always normalised,
    // as a normal number requires; a caller that wants a subnormal has to shift or clear it
    // itself.
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    // Drawn separately from the selector, so the pattern chosen does not fix the low bits of r.
    // Taking r % 8 as the selector would, in case 2, allow only offsets ending in binary 010. Each
    // call uses exactly two draws whatever the case; an extra draw in one branch would change all
    // later arguments for a given seed.
    const std::uint64_t r = random();
    // The eight values are equally likely, since 8 divides 2^64: each named pattern gets one call
    // in eight, and the default takes the other half.
    switch (random() % 8) {
    case 0:
        // With exponent 0 this is x = 1, where ln is exactly 0 and which the fast and accurate ln
        // evaluations exclude.
        return Top; // a power of two
    case 1:
        // Covers 2^64 - 256 to 2^64 - 1, so the integer bit stays set. An r ending in 01 gives
        // 0xFFFFFFFFFFFFFFFE, the significand of the table's ln argument just below 1.
        return ~std::uint64_t{0} - (r & 0xFF); // just below the next power of two
    case 2:
        // Offsets run from 0 to 255, and offset 0 repeats the exact power of two. Offset 6 gives
        // 0x8000000000000006, which the table uses for ln just above 1.
        return Top | (r & 0xFF); // just above a power of two
    case 3:
        // The low 24 bits of r land in bits 40 to 63 and the topmost is forced to 1, leaving 23
        // varying bits above 40 zeros. If those 24 bits are 0x400000, the result is
        // 0xC000000000000000, that is 1.5, or 3 at exponent 1.
        return Top | (r << 40); // few bits: small integers and simple fractions
    default:
        // Forcing the bit maps exactly two values of r to each result, so all 2^63 normalised
        // significands remain equally likely.
        return Top | r;
    }
}

} // namespace meandiff::crmathcases
