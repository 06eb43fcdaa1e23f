/*
 * Exact rational beat arithmetic in 128-bit integers. Every result passes through Reduce, which
 * makes the denominator positive, divides out the gcd and refuses parts beyond kLimit. Because of
 * that, each stored part fits in int64, and a product of two parts cannot overflow Int128.
 * Conversion to samples rounds only once, half to even. TicksForSamples inverts that conversion
 * only where the round trip matches exactly.
 */
#include "tools/song_source/beat_time.h"

#include <numeric>

#include "tools/song_source/number_text.h"

namespace {

// Euclid on magnitudes. The second argument is a positive denominator in Reduce, so only a needs
// its sign dropped. Gcd(0, d) is d, which turns 0/d into 0/1.
Int128 Gcd(Int128 a, Int128 b) {
    if (a < 0) a = -a;
    while (b != 0) {
        const Int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Nearest integer to n / d (d > 0), ties to the even integer.
Int128 DivideNearestEven(Int128 n, Int128 d) {
    Int128 q = n / d;
    Int128 r = n % d;
    // C++ division truncates towards zero: n = -7, d = 2 gives q = -3, r = -1, corrected to q =
    // -4, r = 1, so r ends in [0, d).
    if (r < 0) {  // floor division
        r += d;
        --q;
    }
    const Int128 twice = 2 * r;
    // 5/2 gives q = 2, r = 1, twice == d and q even, so 2 stays. 7/2 gives q = 3, which is odd, so
    // it becomes 4.
    if (twice > d || (twice == d && q % 2 != 0)) ++q;
    return q;
}

}  // namespace

std::optional<BeatTime> BeatTime::Reduce(Int128 numerator, Int128 denominator) {
    if (denominator == 0) return std::nullopt;
    // With a positive denominator, the limit check and the comparisons only need one side.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const Int128 g = Gcd(numerator, denominator);
    if (g > 1) {
        numerator /= g;
        denominator /= g;
    }
    // The limit is checked after reducing, so 2^41/2 passes as 2^40/1.
    if (numerator > kLimit || numerator < -kLimit || denominator > kLimit) return std::nullopt;
    return BeatTime(int64_t(numerator), int64_t(denominator));
}

std::optional<BeatTime> BeatTime::Make(int64_t numerator, int64_t denominator) {
    return Reduce(numerator, denominator);
}

std::optional<BeatTime> BeatTime::ParseNumber(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash != std::string_view::npos) {
        int64_t n = 0;
        int64_t d = 0;
        const std::string_view top = text.substr(0, slash);
        const std::string_view bottom = text.substr(slash + 1);
        // Signs are refused on both sides, so a fraction is never negative; "6/8" reduces to 3/4.
        if (top.empty() || bottom.empty() || top[0] == '-' || bottom[0] == '-' || top[0] == '+' || bottom[0] == '+' ||
            !NumberText::ParseInt(top, &n) || !NumberText::ParseInt(bottom, &d) || d == 0) {
            return std::nullopt;
        }
        return Reduce(n, d);
    }
    // Decimal digits with an optional fraction part, taken exactly.
    Int128 n = 0;
    Int128 d = 1;
    bool point = false;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            n = n * 10 + (c - '0');
            if (point) d *= 10;
            // Bounding both parts on each digit keeps Int128 from overflowing on long text; "4.50"
            // reads as 450/100 and reduces to 9/2.
            if (n > kLimit * 10 || d > kLimit * 10) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // "." alone has no digits and gives nothing, while "5." reads as 5.
    if (!digits) return std::nullopt;
    return Reduce(n, d);
}

std::optional<BeatTime> BeatTime::Plus(BeatTime other) const {
    return Reduce(Int128(numerator) * other.denominator + Int128(other.numerator) * denominator,
                  Int128(denominator) * other.denominator);
}

std::optional<BeatTime> BeatTime::Minus(BeatTime other) const {
    return Reduce(Int128(numerator) * other.denominator - Int128(other.numerator) * denominator,
                  Int128(denominator) * other.denominator);
}

std::optional<BeatTime> BeatTime::Times(BeatTime other) const {
    return Reduce(Int128(numerator) * other.numerator, Int128(denominator) * other.denominator);
}

bool BeatTime::operator<(const BeatTime& other) const {
    // Cross-multiplying is exact because both parts are within 2^40, and it keeps the order
    // because denominators are positive.
    return Int128(numerator) * other.denominator < Int128(other.numerator) * denominator;
}

std::optional<int32_t> BeatTime::ToSamples(int32_t tempo, int32_t sampleRate) const {
    if (tempo <= 0) return std::nullopt;
    // seconds = beats × 60 / tempo; samples = seconds × rate.
    const Int128 samples = DivideNearestEven(Int128(numerator) * 60 * sampleRate, Int128(denominator) * tempo);
    if (samples < INT32_MIN || samples > INT32_MAX) return std::nullopt;
    return int32_t(int64_t(samples));
}

std::optional<int64_t> BeatTime::TicksForSamples(int64_t samples, int32_t tempo, int32_t sampleRate) {
    if (tempo <= 0 || sampleRate <= 0) return std::nullopt;
    // Nearest tick: 12000 samples at 120 and 48000 give 12000·120·96 / (48000·60) = 48 ticks, half
    // a beat.
    const Int128 ticks = DivideNearestEven(Int128(samples) * tempo * kTicksPerBeat, Int128(sampleRate) * 60);
    const std::optional<BeatTime> time = Reduce(ticks, kTicksPerBeat);
    if (!time) return std::nullopt;
    const std::optional<int32_t> back = time->ToSamples(tempo, sampleRate);
    // The round trip rejects samples that no whole tick lands on. For example, 1 sample at 48000
    // Hz and 120 gives tick 0, which maps back to sample 0.
    if (!back || *back != samples) return std::nullopt;
    return int64_t(ticks);
}

std::string BeatTime::Text() const {
    if (denominator == 1) return std::to_string(numerator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}
