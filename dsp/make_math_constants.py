#!/usr/bin/python3
"""Writes dsp/math_constants.h: every constant of the engine's own sine,
cosine and powers of two and ten, worked out with mpmath at 200 bits and
rounded once to the nearest double (ties to even).

    dsp/make_math_constants.py > dsp/math_constants.h

The header is committed; a test checks that this script still writes it
byte for byte. Polynomials are Chebyshev fits (within a hair of minimax) of
the smooth part of each function; the script prints each fit's error, after
its coefficients are rounded to doubles, to standard error.
"""

import sys

from mpmath import mp, mpf
from mpmath.libmp import round_nearest, to_float

mp.prec = 200


def double(x):
    """The nearest double to x (ties to even), as a Python float."""
    return to_float(mp.mpf(x)._mpf_, rnd=round_nearest)


def hexfloat(x):
    """C++ hexadecimal literal of the double x."""
    if x == 0.0:
        return "0x0p+0"
    return float.hex(x).replace("0x1.0000000000000p", "0x1p")


def leading_bits(x, bits):
    """x (positive) truncated to its leading `bits` significant bits."""
    exponent = int(mp.floor(mp.log(x, 2)))
    scale = mp.mpf(2) ** (bits - 1 - exponent)
    return mp.floor(x * scale) / scale


def fit(f, weight, a, b, count):
    """Coefficients c0..c{count-1} (lowest first) of a polynomial P near f on
    [a, b], chosen to keep weight(t) (P(t) - f(t)) small: the weight is what
    the polynomial is multiplied by where it is used, so that the error is
    measured in the function's own units. Least squares on 400 Chebyshev
    nodes (within a hair of minimax). The coefficients are rounded to
    doubles one at a time, lowest first, each time fitting the ones above it
    again, so that the rounding of one is made good by the next. Returns the
    coefficients and the largest weighted error."""
    nodes = [(a + b) / 2 + (b - a) / 2 * mp.cos(mp.pi * (i + mpf(1) / 2) / 400) for i in range(400)]
    coefficients = []
    for k in range(count):
        rows = [[weight(t) * t**i for i in range(k, count)] for t in nodes]
        rest = [weight(t) * (f(t) - sum(c * t**i for i, c in enumerate(coefficients))) for t in nodes]
        solution = mp.qr_solve(mp.matrix(rows), mp.matrix(rest))[0]
        coefficients.append(double(solution[0]))
    worst = mpf(0)
    for i in range(2001):
        t = a + (b - a) * i / 2000
        approx = mpf(0)
        for c in reversed(coefficients):
            approx = approx * t + c
        worst = max(worst, abs(weight(t) * (approx - f(t))))
    return coefficients, worst


def sin_part(t):
    # (sin y - y) / y^3 with t = y^2; -1/6 at t = 0
    if t == 0:
        return mpf(-1) / 6
    y = mp.sqrt(t)
    return (mp.sin(y) - y) / (y * t)


def cos_part(t):
    # (cos y - 1 + y^2 / 2) / y^4 with t = y^2; 1/24 at t = 0
    if t == 0:
        return mpf(1) / 24
    y = mp.sqrt(t)
    return (mp.cos(y) - 1 + t / 2) / (t * t)


def power_part(log_base):
    # (base^r - 1) / r; ln(base) at r = 0
    def part(r):
        if r == 0:
            return log_base
        return mp.expm1(r * log_base) / r

    return part


def main():
    out = []
    emit = out.append

    def emit_polynomial(name, coefficients):
        emit("inline constexpr std::array<double, %d> %s = {" % (len(coefficients), name))
        for c in coefficients:
            emit("    %s," % hexfloat(c))
        emit("};")
    report = sys.stderr.write

    half_pi = mp.pi / 2
    # Reduced arguments reach a little past pi/4: the quotient x * 2/pi is
    # rounded before it is rounded to a whole number.
    reach = (mp.pi / 4) * (1 + mpf(2) ** -20)

    sin_coefficients, sin_error = fit(sin_part, lambda t: t, 0, reach**2, 6)
    cos_coefficients, cos_error = fit(cos_part, lambda t: t * t, 0, reach**2, 6)
    report("sine: the fit is within %.3g of sin(y) / y\n" % sin_error)
    report("cosine: the fit is within %.3g of cos(y)\n" % cos_error)

    # pi/2 in four parts: three of 33 significant bits, whose products with a
    # whole number below 2^20 are exact, and the rest rounded.
    p1 = leading_bits(half_pi, 33)
    p2 = leading_bits(half_pi - p1, 33)
    p3 = leading_bits(half_pi - p1 - p2, 33)
    p4 = half_pi - p1 - p2 - p3
    p1_tail = half_pi - p1

    # 2/pi in binary, 32 bits a word, most significant first:
    # word i holds the bits of weight 2^-(32 i + 1) .. 2^-(32 i + 32).
    with mp.workprec(40 * 32 + 128):
        rest = 2 / mp.pi
        two_over_pi_words = []
        for _ in range(40):
            rest *= 2**32
            word = int(mp.floor(rest))
            two_over_pi_words.append(word)
            rest -= word

    table = []
    for j in range(64):
        value = mpf(2) ** (mpf(j) / 64)
        high = double(value)
        low = double(value - mpf(high))
        table.append((high, low))

    ln2 = mp.log(2)
    ln10 = mp.log(10)
    log10_2 = mp.log10(2)
    exp2_coefficients, exp2_error = fit(power_part(ln2), abs, -mpf(1) / 128, mpf(1) / 128, 5)
    # r for 10^x lies within log10(2) / 128, a little more for the rounding
    # of the quotient.
    reach10 = log10_2 / 128 * (1 + mpf(2) ** -20)
    exp10_coefficients, exp10_error = fit(power_part(ln10), abs, -reach10, reach10, 5)
    report("2^r: the fit is within %.3g of 2^r\n" % exp2_error)
    report("10^r: the fit is within %.3g of 10^r\n" % exp10_error)
    step10 = log10_2 / 64
    step10_high = leading_bits(step10, 32)
    step10_low = step10 - step10_high

    emit("#pragma once")
    emit("")
    emit("#include <array>")
    emit("#include <cstdint>")
    emit("")
    emit("// Written by dsp/make_math_constants.py; do not edit. Every value is the")
    emit("// double nearest to what its comment says (mpmath at 200 bits).")
    emit("namespace math_constants {")
    emit("")
    emit("// sin y = y + y^3 (S0 + S1 t + ... + S5 t^5), t = y^2, |y| <= pi/4.")
    emit_polynomial("kSin", sin_coefficients)
    emit("// cos y = 1 - t/2 + t^2 (C0 + C1 t + ... + C5 t^5), t = y^2, |y| <= pi/4.")
    emit_polynomial("kCos", cos_coefficients)
    emit("")
    emit("inline constexpr double kTwoOverPi = %s;  // 2/pi" % hexfloat(double(2 / mp.pi)))
    emit("// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3 + kHalfPi4: 33, 33, 33 and 53 bits.")
    emit("inline constexpr double kHalfPi1 = %s;" % hexfloat(double(p1)))
    emit("inline constexpr double kHalfPi2 = %s;" % hexfloat(double(p2)))
    emit("inline constexpr double kHalfPi3 = %s;" % hexfloat(double(p3)))
    emit("inline constexpr double kHalfPi4 = %s;" % hexfloat(double(p4)))
    emit("inline constexpr double kHalfPi1Tail = %s;  // pi/2 - kHalfPi1" % hexfloat(double(p1_tail)))
    emit("// pi/2 = kHalfPiHigh + kHalfPiLow, each the nearest double.")
    emit("inline constexpr double kHalfPiHigh = %s;" % hexfloat(double(half_pi)))
    emit("inline constexpr double kHalfPiLow = %s;" % hexfloat(double(half_pi - mpf(double(half_pi)))))
    emit("// 2/pi in binary: word i holds the bits of weight 2^-(32 i + 1) .. 2^-(32 i + 32).")
    emit("inline constexpr std::array<uint32_t, %d> kTwoOverPiBits = {" % len(two_over_pi_words))
    for i in range(0, len(two_over_pi_words), 6):
        emit("    " + " ".join("0x%08x," % w for w in two_over_pi_words[i : i + 6]))
    emit("};")
    emit("")
    emit("// 2^(j/64) = kExp2Table[j][0] + kExp2Table[j][1], j = 0..63.")
    emit("inline constexpr std::array<std::array<double, 2>, 64> kExp2Table = {{")
    for high, low in table:
        emit("    {%s, %s}," % (hexfloat(high), hexfloat(low)))
    emit("}};")
    emit("// 2^r - 1 = r (E0 + E1 r + ... + E4 r^4), |r| <= 1/128.")
    emit_polynomial("kExp2", exp2_coefficients)
    emit("// 10^r - 1 = r (T0 + T1 r + ... + T4 r^4), |r| <= log10(2)/128.")
    emit_polynomial("kExp10", exp10_coefficients)
    emit("inline constexpr double kLog2Of10Times64 = %s;  // 64 log2(10)" % hexfloat(double(64 * mp.log(10, 2))))
    emit("// log10(2)/64 = kLog10Of2Over64High (32 bits) + kLog10Of2Over64Low.")
    emit("inline constexpr double kLog10Of2Over64High = %s;" % hexfloat(double(step10_high)))
    emit("inline constexpr double kLog10Of2Over64Low = %s;" % hexfloat(double(step10_low)))
    emit("")
    emit("}  // namespace math_constants")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
