/*
 * A fixed cost of 3.4 ns per sample, whatever the settings.
 */
#include "effects/distortion_type.h"

double distortion_type::NanosecondsPerSample(const SavedParameters& /*settings*/) { return 3.4; }
