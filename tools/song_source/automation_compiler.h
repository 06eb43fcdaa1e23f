/*
 * Declares the compiler of one track automation. Automation fills a SongModel automation from a
 * source automation, drawing on AutomatedDevice to pick the device and on Points or Lfo to write
 * its values. Errors and memory go through the shared CompileContext, and parameter values through
 * the ParameterCompiler.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/parameter_description.h"
#include "song_file/song_model.h"
#include "tools/song_source/compile_context.h"
#include "tools/song_source/parameter_compiler.h"
#include "tools/song_source/song_source.h"

// Turns a track's automate lines into automations: finds the device and
// parameter named, and writes the points given, or those of an lfo.
class AutomationCompiler {
public:
    AutomationCompiler(CompileContext* context, ParameterCompiler* parameters)
        : context(context), parameters(parameters) {}

    bool Automation(size_t index, const SongSource::Automation& automation, SongModel::Automation* record);

private:
    int32_t AutomatedDevice(const SongSource::Track& track, const SongSource::Automation& automation);
    bool Points(size_t index, const SongSource::Automation& automation, const ParameterDescription* entry,
                std::string_view impliedUnit, SongModel::Automation* record);
    bool Lfo(size_t index, const SongSource::Lfo& lfo, const ParameterDescription* entry, std::string_view impliedUnit,
             SongModel::Automation* record);

    static constexpr int64_t kMaxLfoPoints = 1000000;

    // Both pointers are borrowed: there is no destructor, so the caller keeps them alive for as
    // long as compiling goes on.
    CompileContext* context;
    ParameterCompiler* parameters;
};
