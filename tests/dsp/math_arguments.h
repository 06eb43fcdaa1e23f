#pragma once

#include <bit>
#include <cstdint>

// Arguments like the ones the engine hands its sine and powers, from a
// fixed sequence (SplitMix64), so that every platform sees the same ones.
class MathArguments {
public:
    explicit MathArguments(uint64_t seed) : state(seed) {}

    // A uniform double in [low, high).
    double Uniform(double low, double high) { return low + (high - low) * double(Next() >> 11) * 0x1p-53; }

    // Sine arguments, by how the engine makes them: FM operator phases (most
    // between 8 and 512 radians, some up to 1e5), vibrato phases, the sinc
    // pulses' pi d, filter coefficients' small angles; and a few huge ones,
    // of either sign, up to the largest double.
    double Sine() {
        switch (Next() % 8) {
            case 0: return Uniform(-1e5, 1e5);
            case 1: return Uniform(0.0, 1e4);
            case 2: return Uniform(-12.57, 12.57);
            case 3: return Uniform(0.0, 1.6);
            case 4: return Huge();
            default: return Uniform(8.0, 512.0);
        }
    }

    // |x| from 2^21 up to the largest double, either sign.
    double Huge() {
        const uint64_t bits = Next();
        const uint64_t exponent = 1023 + 21 + (bits >> 52) % 1003;
        return std::bit_cast<double>((bits & 0x800fffffffffffffull) | (exponent << 52));
    }

    // Powers of two: pitches (-4 .. 11.5 octaves from 440 Hz) and gains.
    double Exp2() { return Next() % 4 == 0 ? Uniform(-20.0, 20.0) : Uniform(-4.0, 11.5); }

    // Powers of ten: equalizer gains (dB / 40) and decibels (dB / 20).
    double Exp10() { return Next() % 2 == 0 ? Uniform(-0.6, 0.6) : Uniform(-6.0, 6.0); }

private:
    uint64_t Next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    uint64_t state;
};
