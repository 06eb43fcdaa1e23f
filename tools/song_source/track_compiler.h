#pragma once

#include <string>

#include "song_file/song_model.h"
#include "tools/song_source/automation_compiler.h"
#include "tools/song_source/compile_context.h"
#include "tools/song_source/event_compiler.h"
#include "tools/song_source/parameter_compiler.h"
#include "tools/song_source/sampler_compiler.h"
#include "tools/song_source/song_compiler.h"

// Builds one track of the song: its gain, its inputs and the sends to it
// (routing only from tracks above), its devices, events and automations,
// noting for the warnings what each brings.
class TrackCompiler {
public:
    TrackCompiler(CompileContext* context, const std::string& directory, const SongCompiler::FileReader& readFile)
        : context(context),
          parameters(context),
          samplers(context, directory, readFile),
          events(context),
          automations(context, &parameters) {}

    bool Track(size_t index, SongModel::Track* out);

private:
    bool Inputs(size_t index, SongModel::Track* out);
    // What the warnings need to know of a device.
    void DeviceFacts(size_t track, size_t index, const SongModel::Device& device);
    static void PitchFacts(const SongModel::Device& device, SongWarnings::Track* fact);

    CompileContext* context;
    ParameterCompiler parameters;
    SamplerCompiler samplers;
    EventCompiler events;
    AutomationCompiler automations;
};
