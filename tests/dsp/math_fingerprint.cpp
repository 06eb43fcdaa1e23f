// math_fingerprint: works out the engine's sine, cosine and powers for a
// million fixed engine-like arguments each and compares a hash of the
// result bits with the one pinned here. The same bits must come from every
// compiler, C library, processor and operating system: this program is run
// natively by the tests, and as the Windows and 32-bit builds where those
// can run. Exit status 0 when every hash matches.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "dsp/powers.h"
#include "dsp/sine.h"
#include "tests/dsp/math_arguments.h"

namespace {

// FNV-1a over the 64-bit patterns of the results.
class Hash {
public:
    void Add(double value) {
        const uint64_t bits = std::bit_cast<uint64_t>(value);
        for (int32_t i = 0; i < 64; i += 8) value_ = (value_ ^ ((bits >> i) & 0xff)) * 0x100000001b3ull;
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

struct Pin {
    const char* name;
    double (*argument)(MathArguments&);
    double (*function)(double);
    uint64_t hash;
};

constexpr int32_t kCount = 1000000;

}  // namespace

int main() {
    const Pin pins[] = {
        {"Sin", [](MathArguments& a) { return a.Sine(); }, Sin, 0xac020cc17be479b7ull},
        {"Cos", [](MathArguments& a) { return a.Sine(); }, Cos, 0x11e6dddad092ab74ull},
        {"Exp2", [](MathArguments& a) { return a.Exp2(); }, Exp2, 0x8664ef361c701784ull},
        {"Exp10", [](MathArguments& a) { return a.Exp10(); }, Exp10, 0x3e3adb7d564aef87ull},
    };
    int status = 0;
    for (const Pin& pin : pins) {
        MathArguments arguments(1);
        Hash hash;
        for (int32_t i = 0; i < kCount; ++i) hash.Add(pin.function(pin.argument(arguments)));
        const bool same = hash.Value() == pin.hash;
        std::printf("%-5s %016" PRIx64 " %s\n", pin.name, hash.Value(), same ? "as pinned" : "DIFFERS from the pin");
        if (!same) status = 1;
    }
    return status;
}
