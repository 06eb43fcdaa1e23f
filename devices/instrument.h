#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "devices/device.h"
#include "devices/instrument_parameters.h"
#include "devices/queued_event.h"
#include "devices/storing_voice.h"
#include "devices/voice.h"
#include "devices/voice_workers.h"

// Base of the three instruments: a fixed pool of voices, a queue of note
// events with their sample offsets, and unison. Process cuts each block at
// every queued event time, so notes start and end on their exact sample.
class Instrument : public Device {
public:
    static constexpr int32_t VoicePoolSize = 256;
    static constexpr int32_t EventQueueSize = 256;

    // Indices of the six common settings within an instrument's table,
    // counted from the instrument's first common parameter.
    enum CommonParam : int32_t {
        VoiceCount,
        VoiceDetune,
        VoiceSpread,
        VibratoFreq,
        VibratoAmount,
        PitchOffset,
        CommonCount
    };

    template <size_t count>
    Instrument(const std::array<ParameterDescription, count>& descriptions,
               const std::array<ParameterField, count>& fields)
        : Device(descriptions, fields) {}
    explicit Instrument(int32_t parameterCount) : Device(parameterCount) {}

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void AllNotesOff() override;
    void NoteOn(int32_t note, int32_t velocity, int32_t offset) override;
    void NoteOff(int32_t note, int32_t offset) override;

    // Whether Process(count) may draw from the shared noise sequence now:
    // when a note starts in it (a voice may draw as it starts), or when the
    // voices draw noise while they sound. May say yes when none are drawn.
    bool DrawsNoise(int32_t count) const;

    // unison voices per note, 1..16
    int32_t voiceCount = kInstrumentParameters[VoiceCount].Initial<int32_t>();
    // semitones of the most detuned unison voice
    float voiceDetune = kInstrumentParameters[VoiceDetune].Initial<float>();
    // 0.5 keeps every unison voice centred
    float voiceSpread = kInstrumentParameters[VoiceSpread].Initial<float>();
    // radians per second
    double vibratoFreq = kInstrumentParameters[VibratoFreq].Initial<double>();
    // semitones
    float vibratoAmount = kInstrumentParameters[VibratoAmount].Initial<float>();
    // units of 24 semitones
    float pitchOffset = kInstrumentParameters[PitchOffset].Initial<float>();
    std::array<std::unique_ptr<Voice>, VoicePoolSize> voices;  // filled by the derived constructor
    // The same voices where they can store their samples; all null where
    // they cannot. Filled by the derived constructor.
    std::array<StoringVoice*, VoicePoolSize> storingVoices{};
    std::array<QueuedEvent, EventQueueSize> queue{};
    // When set, the voices of an instrument with storingVoices render
    // side by side on the threads that help on this board; not owned.
    VoiceWorkers* workers = nullptr;

protected:
    // Whether starting a voice may draw noise (an FM voice draws its start
    // phase), and whether sounding voices may with the current settings.
    virtual bool StartsDrawNoise() const { return true; }
    virtual bool VoicesDrawNoise() const { return false; }

private:
    QueuedEvent* Queue(int32_t kind, int32_t note, int32_t offset);
    void StartNote(int32_t note, int32_t velocity);
    void RenderVoices(double position, float* c0, float* c1, int32_t n);
    void RenderVoicesApart(float* c0, float* c1, int32_t n);
};

// The fields of kInstrumentParameters, which each instrument's table carries
// at the place of its descriptions.
inline constexpr std::array<ParameterField, Instrument::CommonCount> kInstrumentFields{
    FieldOf(&Instrument::voiceCount),  FieldOf(&Instrument::voiceDetune),   FieldOf(&Instrument::voiceSpread),
    FieldOf(&Instrument::vibratoFreq), FieldOf(&Instrument::vibratoAmount), FieldOf(&Instrument::pitchOffset),
};
static_assert(kInstrumentFields.size() == kInstrumentParameters.size(), "one field per common parameter");
