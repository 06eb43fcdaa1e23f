/*
 * Compiles one source track into a SongModel::Track and records in context->facts what the song
 * warnings need to know about it. Inputs are resolved first: the track's own inputs, then any
 * sends aimed at it, all of which must come from tracks listed earlier. Each device is then
 * compiled, by the sampler compiler or the parameter compiler, and appended in source order, so a
 * fact's device index matches its position in out->devices. Events follow, then automations, which
 * refer to those device positions. The first sub-step that fails stops the track and returns
 * false.
 */
#include "tools/song_source/track_compiler.h"

#include <algorithm>
#include <cmath>

#include "devices/device_type.h"
#include "devices/instrument.h"
#include "devices/instrument_parameters.h"
#include "devices/packed_field.h"
#include "devices/state_block.h"
#include "effects/compressor.h"
#include "engine/device_types.h"
#include "instruments/fm_synth.h"
#include "instruments/fm_voice.h"
#include "instruments/subtractive_synth.h"
#include "tools/song_source/quoted.h"

namespace {

constexpr int32_t kSamplerType = int32_t(DeviceType::GsmSampler);
constexpr int32_t kCompressorType = int32_t(DeviceType::Compressor);
constexpr int32_t kSideChain = Compressor::SideChain;

}  // namespace

bool TrackCompiler::Track(size_t index, SongModel::Track* out) {
    const SongSource::Track& track = context->song.tracks[index];
    out->gain = track.gain;
    // A routing error stops the track before any device is compiled.
    if (!Inputs(index, out)) return false;
    for (const SongSource::Device& device : track.devices) {
        SongModel::Device written;
        written.type = uint8_t(device.type);
        const bool ok = device.type == kSamplerType ? samplers.Sampler(device, &written.state)
                                                    : parameters.Parameters(device, &written.state);
        if (!ok) return false;
        // out->devices.size() is read before the push, so it is the index the new device will
        // occupy.
        DeviceFacts(index, out->devices.size(), written);
        out->devices.push_back(std::move(written));
    }
    if (!events.Events(index, &out->events)) return false;
    for (const SongSource::Automation& automation : track.automations) {
        SongModel::Automation record;
        if (!automations.Automation(index, automation, &record)) return false;
        // Any automation of a compressor's side-chain parameter counts as listening, whatever its
        // point values are.
        if (track.devices[size_t(record.device)].type == kCompressorType && record.parameter == kSideChain) {
            context->facts[index].compressorListens = true;
        }
        out->automations.push_back(std::move(record));
    }
    return true;
}

void TrackCompiler::DeviceFacts(size_t track, size_t index, const SongModel::Device& device) {
    SongWarnings::Track& fact = context->facts[track];
    // Only the track's first instrument is kept.
    if (kDeviceTypes[device.type].isInstrument && fact.instrument < 0) fact.instrument = int32_t(index);
    // Only FM and subtractive synths count as pitched, and only they feed PitchFacts.
    if (device.type == int32_t(DeviceType::FmSynth) || device.type == int32_t(DeviceType::SubtractiveSynth)) {
        fact.pitched = true;
        PitchFacts(device, &fact);
    }
    if (device.type == kSamplerType && device.state.empty()) fact.emptySamplers.push_back(int32_t(index));
    float sideChain = 0.0f;
    // The block must reach past the side-chain value before it is loaded; a shorter block is
    // treated as not listening.
    if (device.type == kCompressorType && device.state.size() >= StateBlock::ValueAt(kSideChain) + sizeof sideChain) {
        sideChain = LoadField<float>(device.state.data() + StateBlock::ValueAt(kSideChain));
        if (sideChain >= 0.5f) {  // as the compressor reads it
            fact.compressorListens = true;
            // listening keeps the first compressor whose stored side-chain value is 0.5 or more.
            if (fact.listening < 0) fact.listening = int32_t(index);
        }
    }
}

// How far a synth's settings move what is heard above the note played:
// pitchOffset, the most detuned unison voice, and the highest oscillator's
// coarse and fine tuning (subtractive) or the carrier's ratio (fm, operator
// 2), and how far an fm synth's sidebands reach.
void TrackCompiler::PitchFacts(const SongModel::Device& device, SongWarnings::Track* fact) {
    const bool fm = device.type == int32_t(DeviceType::FmSynth);
    const int32_t count =
        fm ? int32_t(FmSynth::ParamCount) : int32_t(SubtractiveSynth::Common) + int32_t(Instrument::CommonCount);
    // A block too short to hold the synth's parameters is skipped entirely: the fact is left
    // unchanged and synths is not incremented.
    if (device.state.size() < size_t(StateBlock::ValueAt(count))) return;
    auto value = [&device](int32_t i) {
        return double(LoadField<float>(device.state.data() + StateBlock::ValueAt(i)));
    };
    const int32_t common = fm ? int32_t(FmSynth::Common) : int32_t(SubtractiveSynth::Common);
    double up = instrument_parameters::PitchOffsetIn(float(value(common + Instrument::PitchOffset)));
    // Detune matters only with more than one voice, and a negative detune adds nothing.
    if (instrument_parameters::VoiceCountIn(float(value(common + Instrument::VoiceCount))) > 1.0) {
        up += std::max(0.0, value(common + Instrument::VoiceDetune));
    }
    double ratio = 1.0;
    if (fm) {
        FmSidebands::Settings settings;
        settings.op1Ratio = FmVoice::OperatorRatio(float(value(FmSynth::Op1Coarse)), value(FmSynth::Op1Fine));
        settings.op2Ratio = FmVoice::OperatorRatio(float(value(FmSynth::Op2Coarse)), value(FmSynth::Op2Fine));
        settings.modDepth = float(value(FmSynth::ModDepth));
        settings.op1Harmonics = float(value(FmSynth::Op1Harmonics));
        settings.op2Harmonics = float(value(FmSynth::Op2Harmonics));
        settings.op1Feedback = float(value(FmSynth::Op1Feedback));
        settings.op2Feedback = float(value(FmSynth::Op2Feedback));
        const FmSidebands sidebands = FmSidebands::Of(settings);
        // Across several FM synths, the sidebands with the highest top are kept.
        if (sidebands.top > fact->sidebands.top) fact->sidebands = sidebands;
        ratio = settings.op2Ratio;  // the carrier, which is heard
    } else {
        // The sentinel value means no oscillator is audible; in that case only the pitch offset
        // and detune count.
        double highest = -1e9;
        for (const int32_t osc :
             {SubtractiveSynth::Osc1Shape, SubtractiveSynth::Osc2Shape, SubtractiveSynth::Osc3Shape}) {
            // Each oscillator's parameters sit at the same offsets from its shape that Osc1's do,
            // so the Osc1 distances locate them for oscillators 2 and 3.
            const int32_t level = osc + (SubtractiveSynth::Osc1Level - SubtractiveSynth::Osc1Shape);
            const int32_t coarse = osc + (SubtractiveSynth::Osc1Coarse - SubtractiveSynth::Osc1Shape);
            // Oscillators with a level of 0 or below are silent and do not count.
            if (value(level) <= 0.0) continue;
            // As the voice tunes it.
            highest = std::max(highest, SubtractiveSynth::CoarseSemitones(float(value(coarse))) + value(coarse + 1));
        }
        if (highest > -1e9) up += highest;
    }
    // Of several synths, the highest of each.
    fact->pitchUp = fact->synths == 0 ? up : std::max(fact->pitchUp, up);
    fact->ratio = fact->synths == 0 ? ratio : std::max(fact->ratio, ratio);
    ++fact->synths;
}

// Its own inputs, then the sends to it in source order.
bool TrackCompiler::Inputs(size_t index, SongModel::Track* out) {
    const SongSource::Track& track = context->song.tracks[index];
    for (const SongSource::Input& input : track.inputs) {
        const auto found = context->trackIndex.find(input.source);
        // A name that is not in trackIndex becomes -1 and is reported together with TrackGuess's
        // suggestion.
        const int32_t source = found == context->trackIndex.end() ? -1 : int32_t(found->second);
        if (source < 0)
            return context->Fail(input.place,
                                 "no track named " + Quoted(input.source) + context->TrackGuess(input.source));
        // A track may take input only from tracks listed before it, so its own index is refused
        // too.
        if (size_t(source) >= index) {
            return context->Fail(input.place, "track " + Quoted(input.source) +
                                                  " is not above this one: a track can only "
                                                  "take input from tracks listed before it");
        }
        out->inputs.push_back({source, input.firstChannel, input.gain});
        SongWarnings::Track& fact = context->facts[index];
        fact.inputSources.push_back(source);
        fact.routes.push_back({source, input.firstChannel, input.place});
        // Only the first input on a channel above 0 sets the side-chain place.
        if (input.firstChannel > 0 && !fact.hasSideChainInput) {
            fact.hasSideChainInput = true;
            fact.sideChainPlace = input.place;
        }
    }
    // Every send is checked for every track, so a send with an unknown bus fails whichever track
    // is compiled first, even if it is not the bus.
    for (const SongSource::Send& send : context->song.sends) {
        const auto bus = context->trackIndex.find(send.bus);
        if (bus == context->trackIndex.end()) {
            return context->Fail(send.busPlace, "no track named " + Quoted(send.bus) + context->TrackGuess(send.bus));
        }
        if (bus->second != index) continue;
        const auto found = context->trackIndex.find(send.source);
        if (found == context->trackIndex.end()) {
            return context->Fail(send.sourcePlace,
                                 "no track named " + Quoted(send.source) + context->TrackGuess(send.source));
        }
        if (found->second >= index) {
            return context->Fail(send.sourcePlace, "track " + Quoted(send.source) + " is not above " +
                                                       Quoted(send.bus) +
                                                       ": a track can only be sent to a track listed after it");
        }
        // Sends always enter on channel 0 and are appended after the track's own inputs.
        out->inputs.push_back({int32_t(found->second), 0, send.gain});
        context->facts[index].inputSources.push_back(int32_t(found->second));
        context->facts[index].routes.push_back({int32_t(found->second), 0, send.sourcePlace});
    }
    return true;
}
