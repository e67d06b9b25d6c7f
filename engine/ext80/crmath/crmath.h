#pragma once

#include "engine/ext80/ext.h"

// The elementary functions of the engine, correctly rounded: each returns the extended value
// nearest to the exact result (ties to even), computed on the encoding with integer arithmetic
// alone, so every platform gives the same bits whatever its C library or its long double.
// None raises: the checked wrappers in engine/stats/fparith.h turn infinities into errors. A NaN argument
// comes back quiet; an encoding the x87 rejects as an operand (an unnormal, a pseudo-infinity or
// pseudo-NaN) gives the x87's default NaN, as an invalid operation.
namespace meandiff::fp {

// e^x. Overflow gives +infinity (from x above about 11356.52), underflow a subnormal or +0
// (below about -11355.1, +0 from about -11399.5); e^(+-0) = 1, e^(-inf) = +0, e^(+inf) = +inf.
Ext crExp(Ext x);

// The natural logarithm. ln(1) = +0, ln(+-0) = -infinity, ln(+inf) = +inf; a negative x gives
// a NaN.
Ext crLn(Ext x);

// The arctangent, in [-pi/2, pi/2]: atan(+-0) = +-0, atan(+-inf) = +-pi/2 rounded.
Ext crAtan(Ext x);

} // namespace meandiff::fp
