#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/parameter_description.h"
#include "tools/song_source/compile_context.h"
#include "tools/song_source/song_source.h"

// Turns a device's settings into its saved-state block (the parameter
// values in their stored form, then the block size), and one value in a
// parameter's unit into its stored form.
class ParameterCompiler {
public:
    explicit ParameterCompiler(CompileContext* context) : context(context) {}

    // The common block: the parameter values, then the block size.
    bool Parameters(const SongSource::Device& device, std::vector<uint8_t>* block);
    // text in unit (or normalised) as entry stores it; a whole-number value
    // given normalised past 0..1 is warned of.
    bool Value(const ParameterDescription* entry, const std::string& text, SongSource::Place textPlace,
               const std::string& unit, SongSource::Place unitPlace, float* value);
    // Fails at place naming the closest parameter of device's type.
    bool UnknownParameter(const SongSource::Device& device, const std::string& name, SongSource::Place place);

private:
    bool ValueCount(const SongSource::Device& device, std::vector<float>* values);
    int32_t ParameterIndex(const SongSource::Device& device, const SongSource::Setting& setting, size_t valueCount,
                           std::string_view* impliedUnit);

    CompileContext* context;
};
