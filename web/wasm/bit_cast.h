#pragma once

// The C++ library of Debian's emscripten (3.1.6) predates std::bit_cast,
// which the engine uses to read a double's bits; its compiler has the
// builtin that the library function is made of. Force-included into every
// source of the WebAssembly build (scripts/build-web).
#include <bit>

#ifndef __cpp_lib_bit_cast
namespace std {
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
