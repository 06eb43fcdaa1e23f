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

    // Both give the common settings their defaults (an instrument that
    // keeps its own parameters still plays with them).
    explicit Instrument(std::span<const Parameter> table);
    explicit Instrument(int32_t parameterCount);

    // The lines of the common settings, which each instrument's table
    // carries from its index first on.
    static constexpr std::array<Parameter, CommonCount> CommonParameters(int32_t first) {
        using namespace instrument_parameters;
        return {{
            {first + VoiceCount,
             {"voiceCount", "voices", VoiceCountIn, FromVoiceCount, 1.0, "voices per note (unison)", false, true},
             &Instrument::voiceCount},
            {first + VoiceDetune,
             parameter_kinds::Level("voiceDetune", 0.0, "detune of the most detuned unison voice", "st"),
             &Instrument::voiceDetune},
            {first + VoiceSpread,
             parameter_kinds::Level("voiceSpread", 0.5, "stereo spread of the unison voices; 0.5 keeps them centred"),
             &Instrument::voiceSpread},
            {first + VibratoFreq,
             {"vibratoFreq",
              "rad/s",
              VibratoFreqIn,
              FromVibratoFreq,
              (0.0 + 0.1) * 70.0,  // ParamToVibratoFreq(0)
              "vibrato rate in radians per second",
              false,
              false,
              {},
              &kVibratoHz},
             &Instrument::vibratoFreq},
            {first + VibratoAmount, parameter_kinds::Level("vibratoAmount", 0.0, "vibrato depth", "st"),
             &Instrument::vibratoAmount},
            {first + PitchOffset,
             {"pitchOffset", "st", PitchOffsetIn, FromPitchOffset, 0.0, "transposes every note up", true},
             &Instrument::pitchOffset},
        }};
    }

    void Process(double position, float** inputs, float** outputs, int32_t count) override;
    void AllNotesOff() override;
    void NoteOn(int32_t note, int32_t velocity, int32_t offset) override;
    void NoteOff(int32_t note, int32_t offset) override;

    // The semitones every note is transposed by (pitchOffset in its unit).
    double Transposition() const;

    // Whether Process(count) may draw from the shared noise sequence now:
    // when a note starts in it (a voice may draw as it starts), or when the
    // voices draw noise while they sound. May say yes when none are drawn.
    bool DrawsNoise(int32_t count) const;

    // The common settings, in the units of CommonParameters, which give
    // their defaults.
    int32_t voiceCount;   // unison voices per note, 1..16
    float voiceDetune;    // semitones of the most detuned unison voice
    float voiceSpread;    // 0.5 keeps every unison voice centred
    double vibratoFreq;   // radians per second
    float vibratoAmount;  // semitones
    float pitchOffset;    // normalised: the voices transpose by its description's toUnit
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
    // Renders the sounding voices into c0 and c1 on this thread, each
    // adding its samples after the voices before it: one by one through
    // Process, or side by side where an instrument can, to the same bits.
    virtual void ProcessVoices(double position, float* c0, float* c1, int32_t n);

private:
    QueuedEvent* Queue(int32_t kind, int32_t note, int32_t offset);
    void StartNote(int32_t note, int32_t velocity);
    void RenderVoices(double position, float* c0, float* c1, int32_t n);
    void RenderVoicesApart(float* c0, float* c1, int32_t n);
};

static_assert(Parameter::InIndexOrder(Instrument::CommonParameters(0)), "common settings in CommonParam order");

// The common settings' descriptions.
inline constexpr auto kInstrumentParameters = Parameter::Descriptions(Instrument::CommonParameters(0));

inline double Instrument::Transposition() const { return kInstrumentParameters[PitchOffset].toUnit(pitchOffset); }
