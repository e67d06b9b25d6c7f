#!/usr/bin/python3
"""Writes rounding_cases.inc for softext_test.cpp: operations of the 80-bit extended format whose
correct result turns on one rounding path (ties to even, a sticky bit, a square root's remainder,
the whole-number limits, gradual underflow); and decimal_cases.inc for decimal_test.cpp: decimal
texts whose nearest extended value turns on bits far below the rounding word; each with its result
computed here exactly.

The reference is Python's own integers and fractions: every operand and decimal text is an exact
rational, the operation is carried out exactly, and the result is rounded once to nearest with ties
to even at 64 bits, into the subnormals below 2^-16382 and to infinity past the largest finite value.
A square root is the integer root at 200 bits and more, with a sticky half unit below it when
inexact, which no rounding boundary can lie between. Nothing here runs the engine or the hardware.
Rerun with
    /usr/bin/python3 tests/engine/ext80/make_rounding_cases.py > tests/engine/ext80/rounding_cases.inc
    /usr/bin/python3 tests/engine/ext80/make_rounding_cases.py decimals > tests/engine/ext80/decimal_cases.inc
"""
from fractions import Fraction
import math
import sys

sys.set_int_max_str_digits(0)

BIAS = 16383
TOP = 1 << 63


def value(sig, se):
    """The exact value of an encoding (normal, subnormal or zero)."""
    field = se & 0x7FFF
    assert field != 0x7FFF and (sig >> 63 == (field != 0)), "finite, canonical operands only"
    v = Fraction(sig) * Fraction(2) ** ((field or 1) - BIAS - 63)
    return -v if se & 0x8000 else v


def nearest_even(q):
    """q rounded to the nearest integer, ties to even."""
    n = math.floor(q)
    rest = q - n
    return n + 1 if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2) else n


def rounded(v, negative=None):
    """The encoding nearest to the exact rational v."""
    if negative is None:
        negative = v < 0
    sign = 0x8000 if negative else 0
    a = abs(Fraction(v))
    if a == 0:
        return 0, sign
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2) ** e > a:
        e -= 1
    while Fraction(2) ** (e + 1) <= a:
        e += 1
    field = e + BIAS
    scale = (e if field >= 1 else 1 - BIAS) - 63
    sig = nearest_even(a / Fraction(2) ** scale)
    if field >= 1 and sig == 1 << 64:
        sig, field = TOP, field + 1
    if field < 1:
        field = 1 if sig >> 63 else 0  # a subnormal that rounded up to the least normal
    if field >= 0x7FFF:
        return TOP, sign | 0x7FFF
    return sig, sign | field


def exact_sqrt(v):
    """A stand-in for sqrt(v) with the same rounding: the root itself when exact, else the integer
    root r at p bits plus half a unit, strictly between r and r + 1 (no boundary lies there)."""
    p = 256
    while True:
        scaled = v * Fraction(4) ** p
        if scaled.denominator == 1 and scaled.numerator.bit_length() > 400:
            break
        p += 64
    n = scaled.numerator
    r = math.isqrt(n)
    if r * r == n:
        return Fraction(r, 2 ** p)
    assert r.bit_length() > 150
    return Fraction(2 * r + 1, 2 ** (p + 1))


def to_int(v, nearest, bits):
    """A conversion to a signed whole number of the given width: the integer indefinite (the
    smallest value) when out of range."""
    n = nearest_even(v) if nearest else math.trunc(v)
    lo, hi = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return n if lo <= n <= hi else lo


def enc(sig, se):
    return "{0x%016XULL, 0x%04X}" % (sig, se)


def hexed(b):
    return enc(*b)


def one_plus(*powers, field=BIAS, negative=False):
    """The encoding of (1 + sum 2^p) * 2^(field - BIAS) for negative powers p down to -63."""
    sig = TOP
    for p in powers:
        assert -63 <= p < 0
        sig |= 1 << (63 + p)
    return sig, field | (0x8000 if negative else 0)


def power2(k, negative=False):
    """2^k, normal or subnormal."""
    return rounded(Fraction(2) ** k, negative)


# Named operations: (name, op, a, b). b is None for the one-operand operations.
ONE = power2(0)
LEAST_NORMAL = (TOP, 1)
OPERATIONS = [
    # Ties to even: the exact result lies halfway between two neighbours.
    ("ties to even: 1 + 2^-64 stays 1", "+", ONE, power2(-64)),
    ("ties to even: (1 + 2^-63) + 2^-64 goes up to the even 1 + 2^-62", "+", one_plus(-63), power2(-64)),
    ("ties to even: 1 - 2^-65 goes up to 1", "-", ONE, power2(-65)),
    ("ties to even: (1 + 2^-32)^2 = 1 + 2^-31 + 2^-64 goes down", "*", one_plus(-32), one_plus(-32)),
    ("ties to even: 1.5 * (1 + 2^-63) goes up from an odd significand", "*", one_plus(-1), one_plus(-63)),
    ("ties to even: (2^64 - 1) * 2^-64 + 2^-65 carries into the next binade", "+",
     ((1 << 64) - 1, BIAS - 1), power2(-65)),
    # The sticky bit: what lies below the rounding word turns a tie into a rounding up or down.
    ("sticky: 1 + (2^-64 + 2^-127), the last bit shifted past 128 bits, rounds up", "+", ONE,
     one_plus(-63, field=BIAS - 64)),
    ("sticky: 1 - (2^-65 + 2^-128) rounds down to 1 - 2^-64", "-", ONE, one_plus(-63, field=BIAS - 65)),
    ("sticky: 1 - 2^-16382 (the jammed bit borrows) rounds back to 1", "-", ONE, LEAST_NORMAL),
    ("sticky: (1 + 2^-63) * (1.5 + 2^-63): half and 2^-126 rounds up", "*", one_plus(-63),
     one_plus(-1, -63)),
    ("sticky: 1 / (1 + 2^-63) lies a hair above 1 - 2^-63 and rounds down", "/", ONE, one_plus(-63)),
    ("sticky: 2 / 3 rounds up on a remainder above half", "/", power2(1), rounded(3)),
    ("sticky: (2^64 - 1) / (2^64 - 2) lands just above a midpoint", "/", ((1 << 64) - 1, BIAS),
     ((1 << 64) - 2, BIAS)),
    # Square roots: exact, or a remainder above or below the half unit (never a tie).
    ("sqrt: 4 is exactly 2", "sqrt", rounded(4), None),
    ("sqrt: 2^-16444 (subnormal) is exactly 2^-8222", "sqrt", power2(-16444), None),
    ("sqrt: 1 + 2^-63 stays 1 (remainder below half)", "sqrt", one_plus(-63), None),
    ("sqrt: 1 + 2^-62 goes up to 1 + 2^-63 (remainder above half)", "sqrt", one_plus(-62), None),
    ("sqrt: 2 - 2^-63, the largest below 2", "sqrt", ((1 << 64) - 1, BIAS), None),
    ("sqrt: the least subnormal (odd power)", "sqrt", (1, 0), None),
    ("sqrt: the largest finite value", "sqrt", ((1 << 64) - 1, 0x7FFE), None),
    ("sqrt: (2^32 + 1)^2 * 2^-64, exact with 66 significant bits in the radicand", "sqrt",
     rounded(Fraction((2 ** 32 + 1) ** 2, 2 ** 64)), None),
    # Gradual underflow: results below 2^-16382 rounded at the subnormal position.
    ("underflow: least normal * 0.75 is exact as a subnormal", "*", LEAST_NORMAL, rounded(Fraction(3, 4))),
    ("underflow: 3 least subnormals / 2 ties to even, 2", "/", (3, 0), power2(1)),
    ("underflow: least subnormal / 2 ties to 0", "/", (1, 0), power2(1)),
    ("underflow: least subnormal * 0.75 rounds up to it", "*", (1, 0), rounded(Fraction(3, 4))),
    ("underflow: (least normal - least subnormal) * (1 + 2^-63) rounds up into the normals", "*",
     ((1 << 63) - 1, 0), one_plus(-63)),
    ("underflow: least normal / 3 with a sticky remainder", "/", LEAST_NORMAL, rounded(3)),
    ("underflow: 2^-16000 * 2^-445 is the least subnormal", "*", power2(-16000), power2(-445)),
    ("underflow: 2^-16000 * 2^-446 ties to 0", "*", power2(-16000), power2(-446)),
    ("underflow: 2^-16000 * (1 + 2^-63) * 2^-446 rounds up to the least subnormal", "*", power2(-16000),
     one_plus(-63, field=BIAS - 446)),
    ("underflow: least normal - the largest subnormal is the least subnormal, exact", "-", LEAST_NORMAL,
     ((1 << 63) - 1, 0)),
]

# Conversions to whole numbers: (name, bits, nearest, operand).
CONVERSIONS = [
    ("int64: 2^63 - 1/2 truncates to 2^63 - 1", 64, False, ((1 << 64) - 1, BIAS + 62)),
    ("int64: 2^63 - 1/2 ties to the even 2^63, out of range", 64, True, ((1 << 64) - 1, BIAS + 62)),
    ("int64: 2^63 - 1 exactly", 64, False, ((1 << 64) - 2, BIAS + 62)),
    ("int64: 2^63 is out of range", 64, False, power2(63)),
    ("int64: -2^63 is in range", 64, True, power2(63, True)),
    ("int64: -(2^63 + 1) is out of range", 64, False, one_plus(-63, field=BIAS + 63, negative=True)),
    ("int64: 2^62 + 1/2 ties to the even 2^62", 64, True, one_plus(-63, field=BIAS + 62)),
    ("int64: 2^62 + 3/2 ties to the even 2^62 + 2", 64, True, one_plus(-62, -63, field=BIAS + 62)),
    ("int64: -(2^62 + 3/2) truncates to -(2^62 + 1)", 64, False,
     one_plus(-62, -63, field=BIAS + 62, negative=True)),
    ("int64: 1/2 ties to 0", 64, True, power2(-1)),
    ("int64: the largest finite value is out of range", 64, True, ((1 << 64) - 1, 0x7FFE)),
    ("int64: a subnormal is 0", 64, True, (1, 0x8000)),
    ("int32: 2^31 - 1/2 truncates to 2^31 - 1", 32, False, rounded(Fraction(2 ** 32 - 1, 2))),
    ("int32: 2^31 - 1/2 ties to the even 2^31, out of range", 32, True, rounded(Fraction(2 ** 32 - 1, 2))),
    ("int32: -2^31 - 1/2 ties to the even -2^31", 32, True, rounded(Fraction(-(2 ** 32 + 1), 2))),
    ("int32: -2^31 - 1/2 truncates to -2^31", 32, False, rounded(Fraction(-(2 ** 32 + 1), 2))),
    ("int32: -2^31 - 1 is out of range", 32, False, rounded(-(2 ** 31) - 1)),
    ("int32: 2^31 is out of range", 32, False, power2(31)),
    ("int32: 2^40, in range of int64 only", 32, True, power2(40)),
    ("int32: -2.5 ties to the even -2", 32, True, rounded(Fraction(-5, 2))),
]


def long_whole(sig, word, below, tail):
    """(sig * 2^64 + word) * 2^below + tail: a whole number whose top 64 bits are sig, whose next 64
    (the rounding word) are word, and whose tail lies below them."""
    assert sig >> 63 == 1 and sig < 1 << 64 and 0 <= word < 1 << 64 and 0 <= tail < 1 << below
    return ((sig << 64) + word << below) + tail


HALF = 1 << 63
EVEN = 0xB504F333F9DE6484
ODD = EVEN + 1
# Decimal texts: (name, digits, exponent). The value is digits * 10^exponent.
DECIMALS = [
    ("whole: a tie with nothing below goes to the even neighbour", str(long_whole(EVEN, HALF, 900, 0)), 0),
    ("whole: a tie with one bit 900 bits below goes up", str(long_whole(EVEN, HALF, 900, 1)), 0),
    ("whole: a tie with the bit just below the rounding word goes up", str(long_whole(EVEN, HALF, 900, 1 << 899)),
     0),
    ("whole: a tie from an odd neighbour goes up", str(long_whole(ODD, HALF, 900, 0)), 0),
    ("whole: just below a tie, all ones beneath, goes down",
     str(long_whole(EVEN, HALF - 1, 900, (1 << 900) - 1)), 0),
    ("whole: all ones, a tie and a far bit carry into the next binade",
     str(long_whole((1 << 64) - 1, HALF, 2000, 1)), 0),
    ("whole: a tie and a far bit, times 10^40", str(long_whole(EVEN, HALF, 300, 1)), 40),
    ("whole: 2^16383 (1 - 2^-65) and a far bit, past the largest finite value",
     str(long_whole((1 << 64) - 1, HALF, 16383 - 127, 1)), 0),
    ("whole: just below that tie, the largest finite value",
     str(long_whole((1 << 64) - 1, HALF - 1, 16383 - 127, (1 << (16383 - 127)) - 1)), 0),
    ("whole: 10^28, whose power of five has 66 bits", "1", 28),
    ("whole: 10^100", "1", 100),
    ("whole: 3 x 10^4000", "3", 4000),
    ("whole: 25 digits of nines", "9" * 25, 0),
    # Short decimals whose power of five passes 64 bits: the general path from 10^-28 on.
    ("short: 10^-27, the last power of five in 64 bits", "1", -27),
    ("short: 10^-28", "1", -28),
    ("short: 10^-29", "1", -29),
    ("short: 5 x 10^-28", "5", -28),
    ("short: 9.999999999999999999 x 10^-28", "9999999999999999999", -46),
    ("short: 1.000000000000000001 x 10^-28", "1000000000000000001", -46),
    ("short: 12345678901234567890 x 10^-47", "12345678901234567890", -47),
    ("whole: 10^27, the last power of five in 64 bits", "1", 27),
    ("short: 7 x 10^-40", "7", -40),
    ("short: 18446744073709551615 x 10^-28 (2^64 - 1)", "18446744073709551615", -28),
]


def main():
    print("// Made by make_rounding_cases.py from exact rational arithmetic (Python's integers and")
    print("// fractions), rounded once to nearest, ties to even. Do not edit; rerun the script.")
    print()
    if sys.argv[1:] == ["decimals"]:
        decimals()
    else:
        operations()


def operations():
    print("// name, operation, a, b, the correctly rounded result")
    print("const RoundingCase RoundingCases[] = {")
    for name, op, a, b in OPERATIONS:
        x = value(*a)
        if op == "sqrt":
            result = rounded(exact_sqrt(x), (a[1] & 0x8000) != 0)
            b = (0, 0)
        else:
            y = value(*b)
            exact = {"+": x + y, "-": x - y, "*": x * y, "/": x / y}[op]
            result = rounded(exact)
        print('    {"%s", %s, %s, %s, %s},' % (name, {"sqrt": "'r'"}.get(op, "'%s'" % op), hexed(a),
                                                 hexed(b), hexed(result)))
    print("};")
    print()
    print("// name, bits, to nearest (else truncated), operand, the whole number")
    print("const ConversionCase ConversionCases[] = {")
    for name, bits, nearest, a in CONVERSIONS:
        n = to_int(value(*a), nearest, bits)
        literal = "INT64_MIN" if n == -(1 << 63) else "%dLL" % n
        print('    {"%s", %d, %s, %s, %s},' % (name, bits, "true" if nearest else "false", hexed(a), literal))
    print("};")


def decimals():
    print("// name, digits, decimal exponent, the nearest extended value")
    print("const DecimalCase DecimalCases[] = {")
    for name, digits, exponent in DECIMALS:
        exact = Fraction(int(digits)) * Fraction(10) ** exponent
        print('    {"%s",' % name)
        print('     "%s",' % digits)
        print('     %d, %s},' % (exponent, hexed(rounded(exact))))
    print("};")


if __name__ == "__main__":
    main()
