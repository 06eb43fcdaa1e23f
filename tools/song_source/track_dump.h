#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/parameter_description.h"
#include "song_file/song_model.h"
#include "tools/song_source/dump_names.h"
#include "tools/song_source/dump_times.h"
#include "tools/song_source/lfo_wave.h"
#include "tools/song_source/song_dumper.h"

// Writes one track: its gain and inputs, its devices with every setting
// that differs from the default (in its unit wherever that gives back the
// stored value exactly), the play lines given, its events when they are
// not written as notes, and its automations (as the lfo line that makes
// their points, where one does).
class TrackDump {
public:
    // songSamples: the song's length, where an lfo ends unless it says
    // otherwise.
    TrackDump(const DumpTimes& times, const DumpNames& names, const std::string& sampleStem, int64_t songSamples,
              std::string* out)
        : times(times), names(names), sampleStem(sampleStem), songSamples(songSamples), out(out) {}

    void Track(const SongModel::Track& track, size_t t, bool asNotes, const std::vector<std::string>& plays,
               std::vector<SongDumper::File>* files);

    // In dB where a short number of them gives back the very same gain.
    static std::string Gain(float gain);

private:
    void Line(const std::string& text) { *out += text + "\n"; }

    std::string Event(const SongModel::Event& event) const;
    void Parameters(const SongModel::Device& device);
    void Sampler(size_t t, size_t d, const std::vector<uint8_t>& block, std::vector<SongDumper::File>* files);
    // Points that an lfo line makes are written as that line.
    void Automations(const SongModel::Track& track, size_t t);
    std::string Lfo(const LfoWave::Line& lfo, const ParameterDescription& entry) const;
    static double ApproximateDecibels(float gain);

    const DumpTimes& times;
    const DumpNames& names;
    const std::string& sampleStem;
    int64_t songSamples;
    std::string* out;
};
