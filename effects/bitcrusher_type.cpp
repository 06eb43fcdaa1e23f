/*
 * A fixed cost of 8 ns per sample, whatever the settings.
 */
#include "effects/bitcrusher_type.h"

double bitcrusher_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 8.0; }
