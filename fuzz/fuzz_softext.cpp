// SoftExt against the x87 on fuzzed operands: two encodings (ten bytes each, any bits at all) go
// through every operation and conversion, and the results must agree bit for bit; the bytes after
// them are read as a decimal text and must give strtold's value. Aborts on the first difference.
#include "engine/ext80/decimal.h"
#include "engine/ext80/ext.h"
#include "tests/engine/ext80/x87reference.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using meandiff::fp::ExtBits;
using meandiff::fp::SoftExt;
namespace x87 = meandiff::fp::x87;

ExtBits take(const unsigned char* data) {
    ExtBits b{};
    std::memcpy(&b.significand, data, 8);
    std::memcpy(&b.signExponent, data + 8, 2);
    return b;
}

void expectSame(ExtBits soft, long double hard) {
    const ExtBits h = meandiff::fp::bitsOf(hard);
    if (soft.significand != h.significand || soft.signExponent != h.signExponent)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 20)
        return 0;
    const ExtBits a = take(data);
    const ExtBits b = take(data + 10);
    const SoftExt sa = SoftExt::fromBits(a);
    const SoftExt sb = SoftExt::fromBits(b);
    volatile long double va = meandiff::fp::x87FromBits(a);
    volatile long double vb = meandiff::fp::x87FromBits(b);
    const long double ha = va;
    const long double hb = vb;

    expectSame((sa + sb).bits(), ha + hb);
    expectSame((sa - sb).bits(), ha - hb);
    expectSame((sa * sb).bits(), ha * hb);
    expectSame((sa / sb).bits(), ha / hb);
    expectSame(SoftExt::sqrt(sa).bits(), x87::squareRoot(ha));
    if ((sa < sb) != (ha < hb) || (sa == sb) != (ha == hb) || (sa <= sb) != (ha <= hb))
        std::abort();

    const double ds = static_cast<double>(sa);
    const double dh = static_cast<double>(ha);
    if (std::memcmp(&ds, &dh, sizeof ds) != 0)
        std::abort();
    for (const bool nearest : {false, true})
        if (SoftExt::toInt64(sa, nearest) != x87::toInt64(ha, nearest))
            std::abort();
    double d;
    std::memcpy(&d, data + 10, sizeof d);
    volatile double vd = d;
    expectSame(SoftExt(d).bits(), static_cast<long double>(vd));

    // The rest as a decimal text: its digits (other bytes skipped) and a power of ten from two bytes.
    if (size > 22) {
        std::string digits;
        for (size_t i = 22; i < size; ++i)
            if (data[i] >= '0' && data[i] <= '9')
                digits += static_cast<char>(data[i]);
        std::int16_t power;
        std::memcpy(&power, data + 20, sizeof power);
        const bool negative = (power & 1) != 0;
        const std::string text =
            (negative ? "-" : "") + (digits.empty() ? "0" : digits) + "e" + std::to_string(power);
        expectSame(meandiff::fp::decimalToExt(negative, digits, power).bits(),
                   std::strtold(text.c_str(), nullptr));
    }

    // The 18 digits of a finite, non-zero value that arithmetic can make (printf misreads pseudo-denormals).
    const bool pseudoDenormal = meandiff::fp::fieldOf(a) == 0 && (a.significand >> 63) != 0;
    if (std::isfinite(ha) && ha != 0 && !sa.isNaN() && !pseudoDenormal) {
        const auto mine = meandiff::fp::exactDigits18(a);
        if (x87::printfDigits18(ha) !=
            std::string(mine.digits.data(), 18) + " " + std::to_string(mine.exponent))
            std::abort();
    }
    return 0;
}
