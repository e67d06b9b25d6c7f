#pragma once

#include "engine/errors.h"
#include "engine/ext80/crmath/crmath.h"
#include "engine/ext80/ext.h"

#include <cmath>
#include <cstdint>

// Checked extended arithmetic. Every operation that can meet division by zero, an invalid
// operation or an overflow goes through one of these, so a calculation stops at the very
// operation that failed, with the same error whatever the compiler does with the
// processor's exception flags (GCC does not honour FENV_ACCESS). Operations that cannot
// fail for their arguments (the terms of the finite sums) stay plain.
namespace meandiff::fp {

[[noreturn]] inline void raise(MathErrorKind kind) { throw EMathError(kind); }

inline Ext checkFinite(Ext r) {
    if (isInf(r))
        raise(MathErrorKind::Overflow);
    return r;
}

inline Ext add(Ext a, Ext b) { return checkFinite(a + b); }
inline Ext sub(Ext a, Ext b) { return checkFinite(a - b); }
inline Ext mul(Ext a, Ext b) { return checkFinite(a * b); }

inline Ext div(Ext a, Ext b) {
    if (b == 0)
        raise(a == 0 ? MathErrorKind::InvalidOp : MathErrorKind::ZeroDivide);
    return checkFinite(a / b);
}

inline Ext sqrt(Ext a) {
    if (a < 0)
        raise(MathErrorKind::InvalidOp);
    return squareRoot(a);
}

// The elementary functions are correctly rounded (engine/ext80/crmath/crmath.h): the same bits everywhere.
inline Ext exp(Ext a) { return checkFinite(crExp(a)); }

// ln(0) is the pole of the logarithm: the processor reports it as a division by zero.
inline Ext ln(Ext a) {
    if (a == 0)
        raise(MathErrorKind::ZeroDivide);
    if (a < 0)
        raise(MathErrorKind::InvalidOp);
    return crLn(a);
}

// Never fails: the arctangent of every finite value lies within [-pi/2, pi/2].
inline Ext atan(Ext a) { return crAtan(a); }

// Narrowing for a store into a double field: rounds once, to nearest with ties to even.
// A value past the double range is an overflow; one below it quietly becomes subnormal or 0.
inline double toDouble(Ext a) {
    const double d = static_cast<double>(a);
    if (std::isinf(d))
        raise(MathErrorKind::Overflow);
    return d;
}

} // namespace meandiff::fp
