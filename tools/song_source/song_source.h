#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/song_source/beat_time.h"

// A song source as parsed: every statement with the place it came from, so
// that the compiler's errors can point at it. Names are not resolved yet
// (a track may play a pattern defined further down).
struct SongSource {
    // A note's velocity where the source gives none.
    static constexpr int32_t kDefaultVelocity = 100;

    struct Place {
        int32_t line = 0;
        int32_t column = 0;
    };
    // A position: musical (from the song's or the pattern's start) or a
    // sample count written as @N.
    struct Time {
        bool isSamples = false;
        int64_t samples = 0;
        BeatTime beats;
        Place place;
    };
    // "name = value unit" under a device.
    struct Setting {
        std::string name;
        Place namePlace;
        std::string value;
        Place valuePlace;
        bool quoted = false;  // the value was a "quoted" word
        std::string unit;     // "" when none was written
        Place unitPlace;
    };
    struct Device {
        int32_t type = 0;  // device type code
        std::string name;  // the type name unless the source names it
        Place place;
        std::vector<Setting> settings;
    };
    struct Input {
        std::string source;
        Place place;
        float gain = 1.0f;
        int32_t firstChannel = 0;
    };
    // send SOURCE to BUS [GAIN]: an input of the bus, wherever it is written.
    struct Send {
        std::string source;
        Place sourcePlace;
        std::string bus;
        Place busPlace;
        float gain = 1.0f;
    };
    struct Play {
        std::string pattern;
        Place place;
        BeatTime at;
        int32_t times = 1;
        int32_t transpose = 0;  // semitones
    };
    struct Event {
        Time at;
        int32_t kind = 0;  // 0 start, 1 release, others kept as they are
        int32_t note = 0;
        int32_t velocity = 0;
        Place place;
    };
    struct Point {
        Time at;
        std::string value;
        Place valuePlace;
        std::string unit;
        Place unitPlace;
    };
    // lfo SHAPE RATE LOW [UNIT] HIGH [UNIT] [from POSITION] [to POSITION],
    // in place of an automation's points.
    struct Lfo {
        std::string shape;  // sine, triangle, square or saw
        Place shapePlace;
        BeatTime cycle;  // beats
        Point low;       // the value and unit; its position is unused
        Point high;
        bool hasFrom = false;
        Time from;
        bool hasTo = false;
        Time to;
        Place place;
    };
    struct Automation {
        std::string device;
        Place devicePlace;
        std::string parameter;
        Place parameterPlace;
        std::vector<Point> points;
        bool hasLfo = false;
        Lfo lfo;
    };
    // swing PERCENT [STEP]: a note starting or ending on the second step of
    // each pair of steps moves later by PERCENT of a step.
    struct Swing {
        BeatTime delay;                         // beats; zero: straight
        BeatTime step = *BeatTime::Make(1, 4);  // beats: a sixteenth
        // Where a time goes: an odd multiple of the step moves by the delay,
        // any other time stays.
        BeatTime Apply(BeatTime time) const {
            if (delay.IsZero()) return time;
            const std::optional<BeatTime> perStep = BeatTime::Make(step.denominator, step.numerator);
            const std::optional<BeatTime> steps = perStep ? time.Times(*perStep) : std::nullopt;
            if (!steps || steps->denominator != 1 || steps->numerator % 2 == 0) return time;
            return time.Plus(delay).value_or(time);
        }
    };
    struct Track {
        std::string name;
        Place place;
        Swing swing;  // of the notes of its plays, from the song's start
        float gain = 1.0f;
        std::vector<Input> inputs;
        std::vector<Device> devices;
        std::vector<Play> plays;
        std::vector<Event> events;
        std::vector<Automation> automations;
    };
    struct Note {
        BeatTime start;   // from the pattern's start
        BeatTime length;  // 0 releases the note at the sample it starts
        int32_t note = 0;
        int32_t velocity = 0;
    };
    struct Pattern {
        std::string name;
        Place place;
        BeatTime length;
        Swing swing;  // of its notes, from the pattern's start
        std::vector<Note> notes;
    };

    int32_t tempo = 0;  // 0 until the source sets it
    Place tempoPlace;
    int32_t sampleRate = 44100;
    Place sampleRatePlace;
    bool hasLength = false;
    bool lengthInSeconds = false;
    double lengthSeconds = 0.0;
    BeatTime lengthBeats;
    Place lengthPlace;
    int32_t beatsPerBar = 4;
    std::vector<Pattern> patterns;
    std::vector<Track> tracks;
    std::vector<Send> sends;  // in source order
};
