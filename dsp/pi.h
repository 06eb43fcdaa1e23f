#pragma once

// π as the engine uses it: six decimals, short on purpose. The oscillators,
// the filters and the distortion's shaper all turn cycles into radians with
// this value, and the sound depends on it to the last bit.
inline constexpr double kPi = 3.141592;
// The same as a 32-bit float, where a stage works in floats.
inline constexpr float kPiFloat = float(kPi);
static_assert(kPiFloat == 3.141592f);
